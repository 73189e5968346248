/*
 * Runs the launcher's top-level window and decides which page it shows. start() makes the session,
 * begins its local steps and listens for its changes; each change then passes through
 * updateFromState(), which sets language and colours, asks screenFor() for the wanted screen, and
 * either swaps the page or refreshes the present one. Entry mode, local onboarding and a waiting
 * sign-in are kept here, outside the session, so code that changes them must call
 * updateFromState() itself. The session check and connection error pages are defined here too.
 */
#include "ui/app/velmoro_app.h"

#include "core/install/screenshot_gallery_service.h"
#include "core/l10n/launcher_localizations.h"
#include "core/startup/friend_invite_links.h"
#include "core/startup/root_zone.h"
#include "core/state/messenger/messenger_controller.h"
#include "platform/app_links.h"
#include "ui/app/home_composition.h"
#include "ui/app/start_backdrop.h"
#include "ui/screens/auth/login_screen.h"
#include "ui/screens/auth/register_screen.h"
#include "ui/screens/auth/welcome_screen.h"
#include "ui/screens/home/home_shell.h"
#include "ui/theme/cross_fade.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/launcher_window_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velmoro {

// ---- screen choice ------------------------------------------------------------

namespace app_root {

// The order of the tests is the priority. With both connectionUnavailable and signedIn set the
// result is connectionError, and a running session check hides everything else.
RootScreen screenFor(const ScreenInputs &inputs)
{
    if (inputs.checkingSavedSession)
        return RootScreen::sessionCheck;
    if (inputs.connectionUnavailable)
        return RootScreen::connectionError;
    if (inputs.signedIn)
        return RootScreen::home;
    // A messenger window ignores the entry mode, so it offers neither the welcome nor the register
    // screen.
    if (inputs.messengerWindow)
        return RootScreen::login;
    switch (inputs.entryMode) {
    case AuthEntryMode::login:
        return RootScreen::login;
    case AuthEntryMode::register_:
        return RootScreen::register_;
    case AuthEntryMode::welcome:
        break;
    }
    return RootScreen::welcome;
}

// The session check and connection error pages below pass these same strings to RootPage, so a
// changed key must be changed in both places.
QString identityKey(RootScreen screen)
{
    switch (screen) {
    case RootScreen::sessionCheck:
        return QStringLiteral("auth_bootstrap_loader");
    case RootScreen::connectionError:
        return QStringLiteral("auth_connection_error_screen");
    case RootScreen::welcome:
        return QStringLiteral("welcome_screen");
    case RootScreen::login:
        return QStringLiteral("login_screen");
    case RootScreen::register_:
        return QStringLiteral("register_screen");
    case RootScreen::home:
        break;
    }
    return QStringLiteral("home_shell");
}

bool opensInitialDialog(bool alreadyOpened, bool signedIn, bool messengerWindow, qint64 dialogId, bool hasMessenger)
{
    // The id must be positive, because the caller turns a missing id into 0.
    return !alreadyOpened && signedIn && messengerWindow && dialogId > 0 && hasMessenger;
}

} // namespace app_root

namespace {

// Window height below which the connection error page tightens its margins and spacing.
constexpr int rootCompactWindowHeight = 700;

bool rootIsSignedOutScreen(RootScreen screen)
{
    return screen == RootScreen::welcome || screen == RootScreen::login || screen == RootScreen::register_;
}

// A round badge with a crossed-out signal.
class RootOfflineBadge final : public QWidget {
public:
    explicit RootOfflineBadge(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("auth_connection_badge"));
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(theme::offlineBadgeFill));
        painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
        painter.setPen(QPen(QColor::fromRgba(theme::offlineBadgeInk), 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // The arcs share a centre below the middle, at (36, 44.64) in the 72 pixel badge, so that
        // they fan upwards: each spans 45 to 135 degrees, and the outer one peaks at about y 22.6.
        const QPointF centre(width() / 2.0, height() * 0.62);
        for (const double radius : {22.0, 14.0}) {
            const QRectF arc(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
            painter.drawArc(arc, 45 * 16, 90 * 16);
        }
        painter.drawPoint(centre);
        // Drawn last, so that the stroke crosses the arcs and the dot.
        painter.drawLine(QPointF(width() * 0.26, height() * 0.24), QPointF(width() * 0.74, height() * 0.76));
    }
};

QIcon rootRefreshIcon()
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    // The arc runs counterclockwise from 60 to 340 degrees. It starts near (26, 9.6), which the
    // triangle below covers, so the two read as one arrow.
    painter.drawArc(QRectF(8, 8, 24, 24), 60 * 16, 280 * 16);
    QPainterPath head;
    head.moveTo(26, 4);
    head.lineTo(34, 11);
    head.lineTo(24, 14);
    head.closeSubpath();
    painter.fillPath(head, Qt::white);
    return QIcon(pixmap);
}

} // namespace

// ---- the root -------------------------------------------------------------------

VelmoroLauncherApp::VelmoroLauncherApp(Services services, LauncherStartValues startValues, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_services(std::move(services))
    , m_start(std::move(startValues))
    , m_localizations(new LauncherLocalizations(QStringLiteral("en"), this))
{
    setObjectName(m_start.messengerWindow ? QStringLiteral("messenger_window") : QStringLiteral("main_window"));
    setWindowTitle(QStringLiteral("Velmoro Launcher"));
    resize(960, 540);
    theme::applyLauncherTheme(this);

    // The frame: our own title bar over the page, the window background and
    // resizable edges. The root still paints the background itself: the
    // first-frame signal listens for the top-level window's own paint.
    m_frame = new LauncherWindowFrame(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    // Made without a parent; the frame receives it below. Pages later go into m_pageSlot, so
    // swapping them leaves the frame untouched.
    m_pageHost = new QWidget;
    m_pageHost->setObjectName(QStringLiteral("launcher_page_host"));
    m_pageSlot = new QVBoxLayout(m_pageHost);
    m_pageSlot->setContentsMargins(0, 0, 0, 0);
    m_frame->setChild(m_pageHost);
    // Dark is also what updateFromState() picks while nobody is signed in, so the colours need not
    // change when a signed-out screen comes first.
    applyFrameColours(true);
}

VelmoroLauncherApp::~VelmoroLauncherApp()
{
    // Pages refer to the session, so they go first; then the links, then the session.
    delete m_page;
    // Cut before the session goes, so that no link arrives in handleIncomingLink() during the
    // teardown.
    disconnect(m_linkSubscription);
    m_session.reset();
}

void VelmoroLauncherApp::start()
{
    // A second call does nothing, so there is one session and one set of connections per window.
    if (m_session)
        return;
    m_session = m_services.makeSession(!m_start.messengerWindow);
    SessionController &session = *m_session;
    // The local steps below notify several times before anything is drawn
    // (settings read, session check on, saved login read, check off); each
    // would make and drop a page. One update at the end makes the page the
    // first frame shows.
    m_starting = true;
    // Covers a step that throws: with the flag left set, updateFromState() would return early from
    // then on.
    const auto startDone = qScopeGuard([this] { m_starting = false; });
    connect(&session, &SessionController::changed, this, &VelmoroLauncherApp::updateFromState);
    // Each step runs up to its first wait before the next: the settings read is
    // under way before the saved session is read, and a game invite finds
    // nobody signed in yet and waits for the first sign-in.
    startGuarded(session.initializeLocalEnvironment(), QStringLiteral("local environment"));
    startGuarded(session.restoreSavedCredentials(true), QStringLiteral("saved session"));
    if (m_start.friendInviteToken)
        session.friendsProfile().queueFriendInvite(*m_start.friendInviteToken);
    // The handle is kept for the destructor, which disconnects it.
    m_linkSubscription =
        connect(&m_services.appLinks, &platform::AppLinks::linkReceived, this, &VelmoroLauncherApp::handleIncomingLink);
    startGuarded(loadInitialLink(QPointer<VelmoroLauncherApp>(this), &m_services.appLinks),
                 QStringLiteral("initial link"));
    if (m_start.gameInviteId)
        startGuarded(session.gameLaunch().acceptGameInviteById(*m_start.gameInviteId), QStringLiteral("game invite"));
    // Cleared by hand here, because the guard above acts only when the function returns, too late
    // for the update that makes the first page.
    m_starting = false;
    updateFromState();
}

// The window comes as a QPointer, since it may be deleted while the answer is awaited; the pointer
// is then null and the link is dropped.
QCoro::Task<> VelmoroLauncherApp::loadInitialLink(QPointer<VelmoroLauncherApp> root, platform::AppLinks *links)
{
    std::optional<QUrl> link;
    try {
        auto asking = links->initialLink();
        link = co_await asking;
    } catch (...) {
        co_return; // a failing link source changes nothing
    }
    if (root && link)
        root->handleIncomingLink(*link);
}

void VelmoroLauncherApp::handleIncomingLink(const QUrl &link)
{
    // Only friend invitations are taken while the process runs; a game invite
    // counts only on the command line that started the process.
    if (!m_session || m_session->disposed())
        return;
    // A link that yields no friend token is ignored.
    if (const std::optional<QString> token = friendInviteTokenFromUri(link))
        m_session->friendsProfile().queueFriendInvite(*token);
}

// Keeps the data until a sign-in page can take it; a second call before then replaces the first
// pair. Called before start(), it only stores, and the update at the end of start() picks the data
// up. Only the welcome mode is switched to login: from the register mode the data waits until the
// user moves to the sign-in page.
void VelmoroLauncherApp::signInWhenShown(const QString &login, const QString &password)
{
    m_pendingSignIn = std::make_pair(login, password);
    if (m_entryMode == AuthEntryMode::welcome)
        m_entryMode = AuthEntryMode::login;
    if (m_session)
        updateFromState();
}

// The single place where state becomes a visible page. It may run as often as needed, since an
// unchanged screen is only refreshed, but does nothing before the session exists, after it is
// disposed, or during start().
void VelmoroLauncherApp::updateFromState()
{
    if (!m_session || m_session->disposed() || m_starting)
        return;
    SessionController &session = *m_session;
    // This only queues the opening for the next turn of the event loop, so it may come before the
    // page is chosen.
    openInitialMessengerDialog();
    const QString language = session.languageCode();
    // Language and locale are set before a page is made or refreshed below, so that both happen
    // with the new language in place.
    m_localizations->setLanguageCode(language);
    setLocale(QLocale(language));
    // The frame is dark while signed out and light once signed in.
    applyFrameColours(!session.isSignedIn());
    const RootScreen wanted = app_root::screenFor({
        .checkingSavedSession = session.checkingSavedSession(),
        .connectionUnavailable = session.connectionUnavailable(),
        .signedIn = session.isSignedIn(),
        .messengerWindow = m_start.messengerWindow,
        .entryMode = m_entryMode,
    });
    // A page is replaced only when the screen kind changes or no page exists. Two notifications in
    // a row on the login screen make one page and refresh it once, so the widget and what it holds
    // survive.
    if (m_screen != wanted || !m_page) {
        showPage(makePage(wanted), wanted);
    } else {
        // Either flag is enough to show onboarding: the session's own, or the one set here after
        // registration.
        if (auto *home = qobject_cast<HomeShell *>(m_page.data()))
            home->setShowOnboarding(session.characterOnboarding() || m_localOnboarding);
        m_page->refresh();
    }
    // Comes last because it looks at the page the steps above have left in place.
    runPendingSignIn();
}

// Submits the stored sign-in through the login page. If there is no login page or the session is
// busy, the data stays stored and the next updateFromState() tries again.
void VelmoroLauncherApp::runPendingSignIn()
{
    auto *login = qobject_cast<LoginScreen *>(m_page.data());
    // m_pendingSignInScheduled keeps several notifications in one turn from queuing several
    // submits.
    if (!m_pendingSignIn || m_pendingSignInScheduled || !login || m_session->busy())
        return;
    // Deferred, since the submit notifies and this runs inside a notification;
    // by then the session check may have replaced the page, and the next
    // sign-in page takes the data instead.
    m_pendingSignInScheduled = true;
    QTimer::singleShot(0, this, [this, page = QPointer<LoginScreen>(login)] {
        // Cleared first, or the retry below would be refused by its own flag.
        m_pendingSignInScheduled = false;
        // The page may be gone or replaced, or the session busy by now. The retry repeats all the
        // checks: it queues a submit for a new login page, or returns and leaves the data stored.
        if (!page || m_page != page || !m_pendingSignIn || m_session->busy()) {
            runPendingSignIn();
            return;
        }
        // Copied and then cleared before the submit: the submit notifies, which leads back into
        // runPendingSignIn(), and data still stored there could be sent a second time.
        const auto [identifier, password] = *m_pendingSignIn;
        m_pendingSignIn.reset();
        page->fillAndSubmit(identifier, password);
    });
}

// Returns a page without a parent; showPage() places it in the window and takes charge of its
// later removal. The session must exist, as each page holds on to it.
RootPage *VelmoroLauncherApp::makePage(RootScreen screen)
{
    SessionController &session = *m_session;
    switch (screen) {
    case RootScreen::sessionCheck:
        return new AuthBootstrapScreen(session);
    case RootScreen::connectionError:
        return new AuthConnectionErrorScreen(session);
    case RootScreen::welcome:
        return new WelcomeScreen(
            session, [this] { setEntryMode(AuthEntryMode::login); },
            [this] { setEntryMode(AuthEntryMode::register_); });
    case RootScreen::login:
        // The messenger window has no register screen to go to, so its login page gets an empty
        // callback.
        if (m_start.messengerWindow)
            return new LoginScreen(session, {});
        return new LoginScreen(session, [this] { setEntryMode(AuthEntryMode::register_); });
    case RootScreen::register_:
        // The second callback turns onboarding on whatever the session's own flag says;
        // closeOnboarding() turns it off again.
        return new RegisterScreen(
            session, [this] { setEntryMode(AuthEntryMode::login); },
            [this] {
                m_localOnboarding = true;
                updateFromState();
            });
    case RootScreen::home:
        break;
    }
    // The callback goes through closeOnboarding(), since the shell cannot clear m_localOnboarding
    // itself.
    return new HomeShell(session, composeHomePages(),
                         {
                             .startInMessenger = m_start.messengerWindow,
                             .showOnboarding = session.characterOnboarding() || m_localOnboarding,
                             .messengerWindowMode = m_start.messengerWindow,
                             .screenshotService = m_services.screenshotService,
                             .onOnboardingClosed = [this] { closeOnboarding(); },
                         });
}

void VelmoroLauncherApp::showPage(RootPage *page, RootScreen screen)
{
    const std::optional<RootScreen> previous = m_screen;
    RootPage *old = m_page.data();
    // The whole exchange is one function, so that it can run directly or be handed to the
    // animation. The pointers are captured by value because the function's own locals may be gone
    // when it runs.
    const auto swap = [this, old, page, screen] {
        if (old) {
            // Out of the window at once; freed on the next turn, since it may be in its own click handler.
            m_pageSlot->removeWidget(old);
            old->setParent(nullptr);
            // Hidden by hand: a show still queued for it would bring it up as a window of its own.
            old->hide();
            old->deleteLater();
        }
        // m_page and m_screen change together, since updateFromState() compares the wanted screen
        // with m_screen and then refreshes m_page.
        m_page = page;
        m_screen = screen;
        page->setParent(m_pageHost);
        m_pageSlot->addWidget(page);
        page->show();
    };
    // Only moves between signed-out screens of the main window fade. Welcome to login does; login
    // to home, and the first page, which has no previous screen, are swapped directly.
    const bool crossFade =
        !m_start.messengerWindow && previous && rootIsSignedOutScreen(*previous) && rootIsSignedOutScreen(screen);
    if (crossFade)
        theme::switchAnimated(old, page, swap, theme::rootCrossFade());
    else
        swap();
}

void VelmoroLauncherApp::paintEvent(QPaintEvent *)
{
    // Takes its darkness from the frame, so the root and the frame cannot disagree.
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(m_frame->isDark() ? theme::darkFrameBackground : theme::pageBackground));
}

void VelmoroLauncherApp::applyFrameColours(bool dark)
{
    // Only the colours change: the title bar keeps its state.
    m_frame->setDark(dark);
    // The root's own background depends on the frame's darkness too, so it needs a repaint of its
    // own.
    update();
}

void VelmoroLauncherApp::setEntryMode(AuthEntryMode mode)
{
    m_entryMode = mode;
    updateFromState();
}

void VelmoroLauncherApp::closeOnboarding()
{
    // Both sources of onboarding are cleared, because either one alone would keep it visible. The
    // local flag is not part of the session and sends no notification, hence the explicit update.
    m_session->clearCharacterOnboarding();
    if (m_localOnboarding) {
        m_localOnboarding = false;
        updateFromState();
    }
}

void VelmoroLauncherApp::openInitialMessengerDialog()
{
    SessionController &session = *m_session;
    // A missing id becomes 0, which opensInitialDialog() refuses.
    const qint64 dialogId = m_start.initialDialogId.value_or(0);
    if (!app_root::opensInitialDialog(m_initialDialogOpened, session.isSignedIn(), m_start.messengerWindow, dialogId,
                                      session.messenger() != nullptr))
        return;
    // Set before the timer fires, so that further notifications in the meantime do not queue a
    // second opening.
    m_initialDialogOpened = true;
    QTimer::singleShot(0, this, [this, dialogId] {
        // Fetched again when the timer fires, because the session or its messenger may have gone
        // since it was queued.
        MessengerController *messenger = m_session ? m_session->messenger() : nullptr;
        if (!messenger)
            return;
        // A supplied opener takes precedence; without one the controller opens the dialog itself.
        if (m_services.openMessengerDialog)
            m_services.openMessengerDialog(*messenger, dialogId);
        else
            startGuarded(messenger->openDialogById(dialogId), QStringLiteral("initial messenger dialog"));
    });
}

// ---- session check ------------------------------------------------------------

AuthBootstrapScreen::AuthBootstrapScreen(SessionController &session, QWidget *parent)
    : RootPage(session, QStringLiteral("auth_bootstrap_loader"), parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *backdrop = new StartBackdrop(this);
    outer->addWidget(backdrop);
    auto *centre = new QVBoxLayout(backdrop);
    centre->setContentsMargins(24, 24, 24, 24);
    auto *card = new StartCard(420, backdrop);
    addCentredStartCard(centre, card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    // Starts at the narrow size; resizeEvent() enlarges it once the page is wide enough.
    m_logo = new StartTextLogo(156, card);
    m_title = makeStartText(QStringLiteral("auth_bootstrap_title"), 16, true, card);
    m_subtitle = makeStartText(QStringLiteral("auth_bootstrap_subtitle"), 11, false, card);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    column->addWidget(new StartSpinner(card), 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    // The labels are still empty here, and refresh() gives them their first texts.
    refresh();
}

void AuthBootstrapScreen::refresh()
{
    const AppStrings texts = strings();
    m_title->setText(texts.checkingSessionTitle());
    m_subtitle->setText(texts.checkingSessionSubtitle());
}

void AuthBootstrapScreen::resizeEvent(QResizeEvent *event)
{
    RootPage::resizeEvent(event);
    // A page 920 wide gets the 190 logo, one of 919 the 156 logo. Repeated calls with the same
    // width cost nothing, as setLogoWidth() returns early.
    m_logo->setLogoWidth(event->size().width() >= startWideLayoutWidth ? 190 : 156);
}

// ---- connection error -----------------------------------------------------------

namespace {

// The start card in a scroll area over the backdrop: a short window scrolls it.
StartCard *rootScrollingStartCard(StartBackdrop *backdrop, int width)
{
    auto *scrollLayout = new QVBoxLayout(backdrop);
    scrollLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(backdrop);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content grows with the viewport, which gives the stretches around the card room to
    // centre it; once the viewport is shorter than the content needs, it scrolls instead.
    scroll->setWidgetResizable(true);
    // The viewport and the content widget would otherwise paint over the backdrop; the second
    // selector reaches the content.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scrollLayout->addWidget(scroll);
    auto *content = new QWidget;
    auto *centre = new QVBoxLayout(content);
    centre->setContentsMargins(24, 24, 24, 24);
    auto *card = new StartCard(width, content);
    addCentredStartCard(centre, card);
    // The scroll area takes ownership of the content, and with it the card.
    scroll->setWidget(content);
    return card;
}

// The framed advice under the message; `advice` gets its text.
QFrame *rootAdviceBox(QWidget *card, QLabel *&advice)
{
    auto *adviceBox = new QFrame(card);
    adviceBox->setObjectName(QStringLiteral("auth_connection_advice_box"));
    // Selecting by object name keeps the border off the label inside. HexArgb writes the alpha
    // into the colour, which the plain name() would drop.
    adviceBox->setStyleSheet(
        QStringLiteral("#auth_connection_advice_box { border: 1px solid %1; border-radius: 12px; background: %2; }")
            .arg(QColor::fromRgba(theme::connectionAdviceBorder).name(QColor::HexArgb),
                 QColor::fromRgba(theme::connectionAdviceFill).name(QColor::HexArgb)));
    auto *adviceLayout = new QVBoxLayout(adviceBox);
    adviceLayout->setContentsMargins(16, 12, 16, 12);
    advice = makeStartText(QStringLiteral("auth_connection_error_advice"), 10, false, adviceBox);
    adviceLayout->addWidget(advice);
    return adviceBox;
}

} // namespace

AuthConnectionErrorScreen::AuthConnectionErrorScreen(SessionController &session, QWidget *parent)
    : RootPage(session, QStringLiteral("auth_connection_error_screen"), parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *backdrop = new StartBackdrop(this);
    outer->addWidget(backdrop);
    StartCard *card = rootScrollingStartCard(backdrop, 560);

    m_column = new QVBoxLayout(card);
    m_column->setContentsMargins(32, 32, 32, 32);
    m_column->setSpacing(16);
    m_logo = new StartTextLogo(150, card);
    m_title = makeStartText(QStringLiteral("auth_connection_error_title"), 16, true, card);
    m_body = makeStartText(QStringLiteral("auth_connection_error_body"), 11, false, card);
    // Also sets m_advice, which refresh() writes to at the end of this constructor.
    QFrame *adviceBox = rootAdviceBox(card, m_advice);
    m_retry = new QPushButton(card);
    m_retry->setObjectName(QStringLiteral("auth_connection_retry_button"));
    m_retry->setIcon(rootRefreshIcon());
    m_retry->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700; border: none; border-radius: 8px;"
                       " min-height: 48px; }")
            .arg(QColor(theme::brandBlue).name()));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_support = makeStartText(QStringLiteral("auth_connection_support_address"), 10, false, card);
    // The address is not a link, but it can be selected with the mouse and copied.
    m_support->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont underlined = m_support->font();
    underlined.setUnderline(true);
    m_support->setFont(underlined);
    // Set once here; refresh() leaves it alone, as it does not come from the translated texts.
    m_support->setText(supportPageAddress());

    m_column->addWidget(m_logo, 0, Qt::AlignHCenter);
    m_column->addWidget(new RootOfflineBadge(card), 0, Qt::AlignHCenter);
    m_column->addWidget(m_title);
    m_column->addWidget(m_body);
    m_column->addWidget(adviceBox);
    m_column->addWidget(m_retry);
    m_column->addWidget(m_support);
    // Always enabled: every press asks the session to check again.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        startGuarded(this->session().restoreSavedCredentials(true), QStringLiteral("connection retry"));
    });
    refresh();
}

void AuthConnectionErrorScreen::refresh()
{
    const AppStrings texts = strings();
    m_title->setText(texts.connectionUnavailableTitle());
    m_body->setText(texts.connectionUnavailableBody());
    m_advice->setText(texts.connectionUnavailableAdvice());
    m_retry->setText(texts.tryAgain());
}

void AuthConnectionErrorScreen::resizeEvent(QResizeEvent *event)
{
    RootPage::resizeEvent(event);
    m_logo->setLogoWidth(event->size().width() >= startWideLayoutWidth ? 180 : 150);
    // Measures the whole window, title bar included, not the page. At the starting height of 540
    // the compact values apply; from 700 on the roomy ones do.
    const bool compact = window()->height() < rootCompactWindowHeight;
    m_column->setSpacing(compact ? 10 : 16);
    m_column->setContentsMargins(compact ? QMargins(24, 20, 24, 20) : QMargins(32, 32, 32, 32));
}

} // namespace velmoro
