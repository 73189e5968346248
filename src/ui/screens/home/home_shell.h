#pragma once
// The signed-in main window: which section is open, which game's page is shown
// over it, the periodic silent catalogue refresh, and the chrome for the width
// it gets (sidebar when wide, header and bottom menu when narrow). In the
// separate messenger window it shows only the messenger page. The pages of
// the other areas come from `HomePages`.

#include "core/models/messenger_dialog.h"
#include "ui/screens/home/home_pages.h"
#include "ui/screens/home/shell_rules.h"
#include "ui/widgets/root_page.h"

#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;
class QTimer;
class QVBoxLayout;

namespace velmoro {

class DesktopSidebar;
class DownloadOverlay;
class MobileBottomMenu;
class MobileHeader;
class NetworkImageCache;
class ScreenshotGalleryController;
class ScreenshotGalleryDataSource;
class ShellEdgeBackStrip;
class ShellSnackBars;

class HomeShell final : public RootPage {
    Q_OBJECT
public:
    struct Options {
        bool startInMessenger = false;
        bool showOnboarding = false;
        bool messengerWindowMode = false;
        ScreenshotGalleryDataSource *screenshotService = nullptr;
        std::function<void()> onOnboardingClosed;
    };
    HomeShell(SessionController &session, HomePages pages, Options options, QWidget *parent = nullptr);
    ~HomeShell() override;

    void refresh() override;
    void setShowOnboarding(bool show);

    LauncherSection section() const { return m_section; }
    const LauncherGamePtr &selectedGame() const { return m_selectedGame; }
    void openSection(LauncherSection section);
    void openGame(LauncherGamePtr game);
    void closeGame();
    // The gallery filtered to one game; nothing when that game has no local screenshots.
    void openGameScreenshots(LauncherGamePtr game);
    void refreshGames(bool silent);
    void handleNestedBack();
    bool mobileCanGoBack() const;
    QString mobileHeaderTitle() const;
    bool isDesktopLayout() const { return m_desktop; }
    bool gamesRefreshTimerActive() const;
    QWidget *currentPage() const { return m_page; }
    ScreenshotGalleryController *screenshotGallery() const { return m_gallery.get(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct PageIdentity {
        bool messenger = false;
        LauncherSection section = LauncherSection::home;
        QString gameId;
        bool operator==(const PageIdentity &) const = default;
    };
    void redraw();
    void runMessageChecks();
    void checkSuccessMessage();
    void checkErrorMessage();
    void checkMessengerNotification();
    // `severalDialogs`: the `messages` came together from more than one dialog.
    void showMessageNotice(const QString &text, std::optional<qint64> dialogId, const QString &openText, int messages,
                           bool severalDialogs);
    void checkFriendInvite();
    void offerFriendInvite(const QString &token);
    void checkGameEnded();
    void layoutChrome();
    QList<QRect> snackBarObstacles() const;
    void ensurePage();
    QWidget *buildPage();
    bool dialogOpen() const;
    void startGamesRefreshTimer();
    void stopGamesRefreshTimer();
    void setUpScreenshotGallery();
    void tearDownScreenshotGallery();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void showGameFailureDialog(const QString &text, const std::optional<QString> &logPath);

    HomePages m_pages;
    Options m_options;
    LauncherSection m_section;
    LauncherGamePtr m_selectedGame;
    bool m_desktop = true;
    std::optional<QString> m_lastSuccessMessage;
    std::optional<QString> m_lastErrorMessage;
    int m_lastNotificationCounter = 0;
    // The dialogs as the last check saw them: which of them a batch of notices came from.
    QList<MessengerDialogPtr> m_dialogsAtLastCheck;
    std::optional<QString> m_lastFriendInviteToken; // the friend invitation offered last
    bool m_wasGameRunning = false;
    QTimer *m_refreshTimer = nullptr;
    std::shared_ptr<ScreenshotGalleryController> m_gallery;
    // screenshot gallery: the game filter handed to its page
    std::optional<QString> m_screenshotFilterGameId;
    std::optional<QString> m_screenshotFilterGameTitle;
    QPointer<QObject> m_boundMessenger;
    QMetaObject::Connection m_messengerConnection;

    DesktopSidebar *m_sidebar = nullptr;
    MobileHeader *m_header = nullptr;
    MobileBottomMenu *m_bottomMenu = nullptr;
    QWidget *m_pageHost = nullptr;
    QVBoxLayout *m_pageSlot = nullptr;
    QPointer<QWidget> m_page;
    std::optional<PageIdentity> m_pageIdentity;
    DownloadOverlay *m_overlay = nullptr;
    ShellEdgeBackStrip *m_edgeStrip = nullptr;
    ShellSnackBars *m_snackBars = nullptr;
    NetworkImageCache *m_images = nullptr;
    bool m_redrawing = false;
};

} // namespace velmoro
