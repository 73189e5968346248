#pragma once
// The root of the main and the messenger window. It owns the window's one
// session, starts it, hands links from the operating system to it, and on
// every session notification shows the screen that fits the session's state:
// the session check, the connection error, the signed-out screens or home.
// A page is made anew only when the screen changes identity; otherwise the
// page updates in place.
//
//   VelmoroLauncherApp root({.makeSession = ..., .appLinks = links}, launcherStartValuesFrom(arguments));
//   root.show();
//   root.start();

#include "core/startup/launch_arguments.h"
#include "core/state/session_controller.h"
#include "ui/widgets/root_page.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmoro {

class StartCard;
class StartTextLogo;
class LauncherLocalizations;
class LauncherWindowFrame;
class ScreenshotGalleryService;

namespace platform {
class AppLinks;
}

// Which signed-out screen the main window shows.
enum class AuthEntryMode { welcome, login, register_ };

// The screens of the root, each with its identity key.
enum class RootScreen { sessionCheck, connectionError, welcome, login, register_, home };

namespace app_root {

struct ScreenInputs {
    bool checkingSavedSession = false;
    bool connectionUnavailable = false;
    bool signedIn = false;
    bool messengerWindow = false;
    AuthEntryMode entryMode = AuthEntryMode::welcome;
};

// First match wins: session check, connection error, signed out (the messenger
// window always signs in; the main window by entry mode), home.
RootScreen screenFor(const ScreenInputs &inputs);
QString identityKey(RootScreen screen);
// Whether a rebuild opens the messenger window's initial dialog now: once,
// signed in, in the messenger window, with an id above 0 and a messenger.
bool opensInitialDialog(bool alreadyOpened, bool signedIn, bool messengerWindow, qint64 dialogId, bool hasMessenger);

} // namespace app_root

class VelmoroLauncherApp final : public QWidget {
    Q_OBJECT
public:
    // Builds the window's session, once, when the root starts.
    using SessionFactory = std::function<ControllerPtr<SessionController>(bool backgroundBootstrapsEnabled)>;
    // Opens a messenger dialog by id; called once, after the frame in which the messenger first showed up.
    using DialogOpener = std::function<void(MessengerController &messenger, qint64 dialogId)>;

    // All must outlive the root.
    struct Services {
        SessionFactory makeSession;
        platform::AppLinks &appLinks;
        ScreenshotGalleryService *screenshotService = nullptr;
        // Empty: the messenger's own openDialogById (tests record the call instead).
        DialogOpener openMessengerDialog = {};
    };

    VelmoroLauncherApp(Services services, LauncherStartValues startValues, QWidget *parent = nullptr);
    ~VelmoroLauncherApp() override;

    // Creates the session and starts it; none of the steps is awaited.
    void start();

    // Null before start().
    SessionController *session() const { return m_session.get(); }
    std::optional<RootScreen> screen() const { return m_screen; }
    AuthEntryMode entryMode() const { return m_entryMode; }
    bool localOnboarding() const { return m_localOnboarding; }
    bool initialDialogOpened() const { return m_initialDialogOpened; }
    LauncherLocalizations &localizations() const { return *m_localizations; }

    // Shows the sign-in screen once signed out, fills it with these and submits it, once.
    void signInWhenShown(const QString &login, const QString &password);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateFromState();
    void handleIncomingLink(const QUrl &link);
    void openInitialMessengerDialog();
    void setEntryMode(AuthEntryMode mode);
    void closeOnboarding();
    RootPage *makePage(RootScreen screen);
    void showPage(RootPage *page, RootScreen screen);
    void applyFrameColours(bool dark);
    void runPendingSignIn();
    static QCoro::Task<> loadInitialLink(QPointer<VelmoroLauncherApp> root, platform::AppLinks *links);

    Services m_services;
    const LauncherStartValues m_start;
    ControllerPtr<SessionController> m_session;
    AuthEntryMode m_entryMode = AuthEntryMode::welcome;
    bool m_localOnboarding = false;
    bool m_initialDialogOpened = false;
    QMetaObject::Connection m_linkSubscription;
    std::optional<RootScreen> m_screen;
    LauncherLocalizations *m_localizations;
    LauncherWindowFrame *m_frame;
    QWidget *m_pageHost;
    QVBoxLayout *m_pageSlot;
    QPointer<RootPage> m_page;
    std::optional<std::pair<QString, QString>> m_pendingSignIn;
    bool m_pendingSignInScheduled = false;
    // While start() runs, notifications only mark the page stale: the window
    // is not shown yet, so only the page its first frame shows is made.
    bool m_starting = false;
};

// The session check: a card with the logo, a spinner and two texts; no controls.
class AuthBootstrapScreen final : public RootPage {
    Q_OBJECT
public:
    explicit AuthBootstrapScreen(SessionController &session, QWidget *parent = nullptr);
    void refresh() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    StartTextLogo *m_logo;
    QLabel *m_title;
    QLabel *m_subtitle;
};

// The services could not be reached: what happened, what to try, and a retry.
class AuthConnectionErrorScreen final : public RootPage {
    Q_OBJECT
public:
    explicit AuthConnectionErrorScreen(SessionController &session, QWidget *parent = nullptr);
    void refresh() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    StartTextLogo *m_logo;
    QVBoxLayout *m_column;
    QLabel *m_title;
    QLabel *m_body;
    QLabel *m_advice;
    QPushButton *m_retry;
    QLabel *m_support;
};

} // namespace velmoro
