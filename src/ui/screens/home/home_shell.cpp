/*
 * Hosts one page at a time and arranges the navigation, overlay and snack bars around it.
 * Navigation methods change only the state (section, selected game, screenshot filter) and then
 * call redraw(), which runs the message checks, replaces or updates the page, and lays out the
 * chrome. Changes in the messenger and the gallery end in the same redraw(), so page and chrome
 * follow from the state and not from the way it was reached. Redraws do not nest: messages found
 * during one are shown from zero timers after it. In messenger window mode the sidebar, header,
 * bottom menu, gallery and refresh timer do not exist, so their pointers stay null.
 */
#include "ui/screens/home/home_shell.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/screenshot_gallery_controller.h"
#include "platform/url_opener.h"
#include "ui/screens/home/download_overlay.h"
#include "ui/screens/home/game_failure_layer.h"
#include "ui/screens/home/shell_frame.h"
#include "ui/screens/home/shell_pages.h"
#include "ui/theme/focus_moves.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/network_image_cache.h"
#include "ui/widgets/snack_bar.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>
#include <utility>

namespace velmoro {

namespace {

// True when of the dialogs `before` and `after` a batch, `dialogId`'s is the
// only one whose unread count rose: the batch's notices all came from it.
bool onlyDialogNotified(const QList<MessengerDialogPtr> &before, const QList<MessengerDialogPtr> &after,
                        std::optional<qint64> dialogId)
{
    // Without a dialog id nothing can be matched, so the answer is no.
    if (!dialogId)
        return false;
    QHash<qint64, int> unreadBefore;
    unreadBefore.reserve(before.size());
    for (const MessengerDialogPtr &dialog : before)
        unreadBefore.insert(dialog->id(), dialog->unreadCount());
    bool notifiedRose = false;
    for (const MessengerDialogPtr &dialog : after) {
        // A dialog missing from the earlier list counts as 0 unread. With 7 at 2 and 9 at 0
        // before, 7 at 4 and 9 at 0 after gives true for id 7; if 9 had risen to 1 as well, the
        // answer would be false.
        if (dialog->unreadCount() <= unreadBefore.value(dialog->id(), 0))
            continue;
        if (dialog->id() != *dialogId)
            return false;
        notifiedRose = true;
    }
    // Still false when no count rose at all, for instance when the messages were already read.
    return notifiedRose;
}

} // namespace

// Builds the fixed frame: sidebar on the left, and beside it a column of header, page host and
// bottom menu. Both layouts' chrome is created once here; layoutChrome() later only shows and
// hides it, so crossing the width limit rebuilds none of it.
HomeShell::HomeShell(SessionController &session, HomePages pages, Options options, QWidget *parent)
    : RootPage(session, QStringLiteral("home_shell"), parent)
    , m_pages(std::move(pages))
    , m_options(std::move(options))
    , m_section(home_shell::initialSection(m_options.startInMessenger, m_options.showOnboarding))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#home_shell { background: %1; }").arg(QColor(theme::pageBackground).name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const auto select = [this](LauncherSection section) { openSection(section); };
    // Created before the sidebar and the pages because they are handed this pointer; as a child of
    // the shell it is shared by them all.
    m_images = new NetworkImageCache(this);
    if (!m_options.messengerWindowMode) {
        m_sidebar = new DesktopSidebar(session, select, m_pages.dialogs, this);
        m_sidebar->setImageCache(m_images);
        row->addWidget(m_sidebar);
    }
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_options.messengerWindowMode) {
        m_header = new MobileHeader(
            session, [this] { closeGame(); }, m_pages.dialogs.topUp, this);
        column->addWidget(m_header);
    }
    m_pageHost = new QWidget(this);
    m_pageHost->setObjectName(QStringLiteral("home_page_host"));
    // The window's width chooses the layout, so a wide page's minimum must not hold the window wide.
    m_pageHost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pageSlot = new QVBoxLayout(m_pageHost);
    m_pageSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_pageHost, 1);
    if (!m_options.messengerWindowMode) {
        m_bottomMenu = new MobileBottomMenu(select, this);
        column->addWidget(m_bottomMenu);
    }
    row->addLayout(column, 1);

    // The strip, overlay and snack bars are children outside the layout and are positioned by
    // layoutChrome(). They must exist before the gallery is set up, since its change signal leads
    // to redraw(), which uses them without a null check.
    m_edgeStrip = new ShellEdgeBackStrip([this] { handleNestedBack(); }, this);
    m_edgeStrip->hide();
    m_overlay = new DownloadOverlay(session, this);
    m_overlay->setBackdropSource(m_pageHost);
    m_snackBars = new ShellSnackBars(this);
    m_snackBars->setObstacles([this] { return snackBarObstacles(); });

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &HomeShell::onApplicationStateChanged);
    // Starting from the real state means that a game already running when the shell is built is
    // still noticed when it ends.
    m_wasGameRunning = session.gameLaunch().runningGame() != nullptr;
    setUpScreenshotGallery();
    startGamesRefreshTimer();
    // The width may still be the widget's default here; resizeEvent() switches the layout once the
    // real size arrives.
    m_desktop = home_shell::isDesktopWidth(width());
    redraw();
}

HomeShell::~HomeShell()
{
    // The connections are cut while the shell is still whole, so that a late change cannot call
    // redraw() on an object that is being destroyed.
    disconnect(m_messengerConnection);
    stopGamesRefreshTimer();
    tearDownScreenshotGallery();
}

void HomeShell::refresh()
{
    redraw();
}

void HomeShell::setShowOnboarding(bool show)
{
    // Only what the character page is told; the section was chosen once.
    m_options.showOnboarding = show;
}

// ---- navigation ---------------------------------------------------------------

void HomeShell::openSection(LauncherSection section)
{
    // Without a gallery, or with an empty one, the request is ignored and the current page stays.
    // This check also guarantees that m_gallery is set where it is used below.
    if (section == LauncherSection::screenshots && !(m_gallery && m_gallery->hasScreenshots()))
        return;
    m_section = section;
    // A selected game takes precedence over the section in buildPage(), so leaving it set would
    // keep the game page on screen.
    m_selectedGame.reset();
    if (section == LauncherSection::screenshots) {
        // From the navigation the gallery opens unfiltered.
        m_screenshotFilterGameId.reset();
        m_screenshotFilterGameTitle.reset();
        startGuarded(m_gallery->refresh(), QStringLiteral("screenshot gallery"));
    }
    redraw();
}

// Opens the gallery narrowed to one game, and does nothing if that game has no screenshots. The
// filter is set before redraw() because a new gallery page gets it on creation and an existing one
// through filterScreenshots.
void HomeShell::openGameScreenshots(LauncherGamePtr game)
{
    if (!game || !m_gallery || m_gallery->screenshotsForGame(game->id(), game->title()).isEmpty())
        return;
    m_section = LauncherSection::screenshots;
    m_selectedGame.reset();
    m_screenshotFilterGameId = game->id();
    m_screenshotFilterGameTitle = game->title();
    startGuarded(m_gallery->refresh(), QStringLiteral("screenshot gallery"));
    redraw();
}

void HomeShell::openGame(LauncherGamePtr game)
{
    if (!game)
        return;
    // The game page belongs to the home section, so closing the game lands on the home games even
    // if it was opened from the catalogue.
    m_section = LauncherSection::home;
    m_selectedGame = std::move(game);
    redraw();
}

void HomeShell::closeGame()
{
    // m_section is left alone, so the redraw brings up the section that lay under the game.
    m_selectedGame.reset();
    redraw();
}

// The timer and the return to the foreground ask silently; the refresh control on a page does not.
// A messenger window and a disposed session load nothing.
void HomeShell::refreshGames(bool silent)
{
    if (m_options.messengerWindowMode || session().disposed())
        return;
    startGuarded(session().refreshGames(silent), QStringLiteral("games refresh"));
}

bool HomeShell::dialogOpen() const
{
    MessengerController *messenger = session().messenger();
    // Only positive ids count as an open dialog. The messenger can be absent, which reads as no
    // dialog.
    return messenger && messenger->activeDialogId() > 0;
}

bool HomeShell::mobileCanGoBack() const
{
    return home_shell::mobileCanGoBack(m_selectedGame != nullptr, m_section, dialogOpen());
}

void HomeShell::handleNestedBack()
{
    // The decision is made from the same three facts as in mobileCanGoBack(): an open game, the
    // section, and an open dialog. The edge strip and the mouse's back button both come here, so
    // they take the same step.
    switch (home_shell::nestedBackFor(m_selectedGame != nullptr, m_section, dialogOpen())) {
    case home_shell::NestedBack::closeGame:
        closeGame();
        break;
    case home_shell::NestedBack::closeDialog:
        session().messenger()->closeDialog();
        break;
    case home_shell::NestedBack::openSettings:
        openSection(LauncherSection::settings);
        break;
    case home_shell::NestedBack::openHome:
        openSection(LauncherSection::home);
        break;
    case home_shell::NestedBack::nothing:
        break;
    }
}

QString HomeShell::mobileHeaderTitle() const
{
    // The game's title wins over the section's name, just as the game page wins in buildPage().
    if (m_selectedGame)
        return m_selectedGame->title();
    const AppStrings s = strings();
    switch (m_section) {
    case LauncherSection::home:
        return s.navHome();
    case LauncherSection::catalog:
        return s.navCatalog();
    case LauncherSection::screenshots:
        return s.screenshots();
    case LauncherSection::moderation:
        return s.navModeration();
    case LauncherSection::settings:
        return s.navProfile();
    case LauncherSection::friends:
        return s.navFriends();
    case LauncherSection::messenger:
        return s.navMessenger();
    case LauncherSection::character:
        return s.navCharacter();
    }
    // The switch has no default, so a compiler can warn about a section added later; this line
    // covers a value outside the enumeration.
    return {};
}

// ---- timer, gallery, lifecycle ---------------------------------------------------

void HomeShell::startGamesRefreshTimer()
{
    // Stopping first keeps it to one timer however often this is called, and starts the interval
    // afresh.
    stopGamesRefreshTimer();
    if (m_options.messengerWindowMode)
        return;
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(home_shell::gamesRefreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refreshGames(true); });
    m_refreshTimer->start();
}

void HomeShell::stopGamesRefreshTimer()
{
    if (!m_refreshTimer)
        return;
    m_refreshTimer->stop();
    // Deferred deletion keeps the timer alive until control is back in the event loop, even if the
    // stop was reached from its own timeout. Clearing the pointer makes a second stop harmless.
    m_refreshTimer->deleteLater();
    m_refreshTimer = nullptr;
}

bool HomeShell::gamesRefreshTimerActive() const
{
    return m_refreshTimer && m_refreshTimer->isActive();
}

void HomeShell::setUpScreenshotGallery()
{
    // m_gallery stays null in these cases, which is why its users in this class test it first.
    if (m_options.messengerWindowMode || !m_options.screenshotService)
        return;
    // The root owns the service and outlives the shell.
    std::shared_ptr<ScreenshotGalleryDataSource> source(m_options.screenshotService,
                                                        [](ScreenshotGalleryDataSource *) {});
    m_gallery = std::make_shared<ScreenshotGalleryController>(std::move(source));
    connect(m_gallery.get(), &Controller::changed, this, [this] {
        // When the last screenshot goes, its section can no longer be reached from the navigation,
        // so the shell moves home before it redraws.
        if (m_section == LauncherSection::screenshots && !(m_gallery && m_gallery->hasScreenshots()))
            m_section = LauncherSection::home;
        redraw();
    });
    startGuarded(m_gallery->refresh(), QStringLiteral("screenshot gallery"));
}

void HomeShell::tearDownScreenshotGallery()
{
    if (!m_gallery)
        return;
    // Disconnecting before dispose() keeps a change signalled during disposal from redrawing the
    // shell.
    disconnect(m_gallery.get(), nullptr, this, nullptr);
    m_gallery->dispose();
    m_gallery.reset();
}

void HomeShell::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Every state other than active stops the periodic refresh, so a launcher in the background
    // does not keep polling for games.
    if (state != Qt::ApplicationActive) {
        stopGamesRefreshTimer();
        return;
    }
    // Back in the foreground, gallery and games are refreshed at once instead of after a full
    // interval. The timer is restarted last and counts from this moment.
    if (m_gallery)
        startGuarded(m_gallery->refresh(), QStringLiteral("screenshot gallery"));
    refreshGames(true);
    startGamesRefreshTimer();
}

// ---- redraw -------------------------------------------------------------------------

void HomeShell::redraw()
{
    // A call that arrives during a redraw is dropped, not queued. Work that must have a visible
    // effect therefore has to start after the redraw, as the message checks do with their zero
    // timers.
    if (session().disposed() || m_redrawing)
        return;
    m_redrawing = true;
    MessengerController *messenger = session().messenger();
    // The session can hand out a different messenger, or none, over time. The old connection is
    // cut before the new one is made, so one change leads to one redraw.
    if (messenger != m_boundMessenger.data()) {
        disconnect(m_messengerConnection);
        m_boundMessenger = messenger;
        if (messenger)
            m_messengerConnection = connect(messenger, &Controller::changed, this, [this] { redraw(); });
    }
    // The checks come first but only post what the shell is to show, so a notice or dialog appears
    // once the page and chrome below are in place.
    runMessageChecks();
    ensurePage();
    layoutChrome();
    m_redrawing = false;
}

void HomeShell::ensurePage()
{
    // Window mode, section and game id decide whether the page is the same one. The layout and the
    // screenshot filter are not part of it, so changing those updates the existing page in place.
    const PageIdentity wanted{m_options.messengerWindowMode, m_section,
                              m_selectedGame ? m_selectedGame->id() : QString()};
    if (!m_page || !m_pageIdentity || !(*m_pageIdentity == wanted)) {
        // A page left from inside (Enter on a game card) hands the focus to the
        // new page; Qt alone would pass it along the window, to the sidebar.
        const bool handOn = theme::holdsFocus(m_page.data());
        // The call may come from a signal of the old page itself, such as a click on a game card.
        // It is therefore hidden and detached now but deleted only from the event loop.
        if (QWidget *old = m_page.data()) {
            m_pageSlot->removeWidget(old);
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        m_page = buildPage();
        // A focus that leaves a control of the page stays on it, off the sidebar or bottom menu.
        theme::setFocusPage(m_page);
        m_pageIdentity = wanted;
        m_pageSlot->addWidget(m_page);
        m_page->show();
        if (handOn)
            theme::focusFirstControl(m_page);
        return;
    }
    // Section pages share one interface for updates. The game page and the messenger are not of
    // that type and go to updateGame, which leaves pages other than the game's alone.
    if (auto *page = qobject_cast<ShellSectionPage *>(m_page.data())) {
        page->setDesktop(m_desktop);
        m_pages.filterScreenshots(page, m_screenshotFilterGameId, m_screenshotFilterGameTitle);
        page->refreshFromSession();
    } else {
        m_pages.updateGame(m_page.data(), m_desktop, m_selectedGame);
    }
}

QWidget *HomeShell::buildPage()
{
    SessionController &s = session();
    // The order of the tests is the precedence: a messenger window shows nothing but the
    // messenger, then a selected game hides the section, and only then does the section decide.
    if (m_options.messengerWindowMode)
        return m_pages.messenger(s, true, m_images);
    if (m_selectedGame)
        return m_pages.game(s, m_selectedGame, m_images, m_desktop,
                            {m_gallery.get(), [this](LauncherGamePtr game) { openGameScreenshots(std::move(game)); },
                             [this] { closeGame(); }});
    // Shared by the home and catalogue pages. The refresh here is not silent, because the player
    // asked for it.
    const ShellPageActions actions{[this](LauncherGamePtr game) { openGame(std::move(game)); },
                                   [this] { refreshGames(false); }, m_images};
    const AppStrings texts = strings();
    switch (m_section) {
    case LauncherSection::home:
        return new HomeGamesPage(s, m_desktop, actions);
    case LauncherSection::catalog:
        return new CatalogPage(s, m_desktop, actions);
    case LauncherSection::messenger:
        return m_pages.messenger(s, false, m_images);
    case LauncherSection::screenshots:
        return m_pages.screenshots(m_gallery.get(), texts, m_screenshotFilterGameId, m_screenshotFilterGameTitle);
    case LauncherSection::moderation:
        return m_pages.moderation(s, m_desktop, m_images);
    case LauncherSection::settings:
        return m_pages.profile(
            s, m_desktop, m_images, [this] { openSection(LauncherSection::character); },
            [this] { openSection(LauncherSection::friends); });
    case LauncherSection::friends:
        return m_pages.friends(s, m_desktop, m_images, [this](const LauncherFriend &person) {
            // The chat with the player: the messenger section with their direct dialog.
            openSection(LauncherSection::messenger);
            // The section is opened first, so the messenger page is already there when the dialog
            // starts to load. Without a messenger the player just stays in the section.
            if (MessengerController *chat = session().messenger())
                startGuarded(chat->openDirectDialog(person.userId()), QStringLiteral("open friend chat"));
        });
    case LauncherSection::character:
        // Every way out of the character page ends the onboarding and leads to the profile.
        return m_pages.character(s, m_desktop, m_options.showOnboarding, [this] {
            if (m_options.onOnboardingClosed)
                m_options.onOnboardingClosed();
            openSection(LauncherSection::settings);
        });
    }
    // Reached only if m_section holds none of the values above; it gives the slot a page instead
    // of a null pointer.
    return new SectionStandInPage(QStringLiteral("home_games_page"), texts.navHome());
}

// Decides from window mode, width, section and open dialog which parts of the chrome are visible.
// A narrow window in the messenger with a dialog open loses header and bottom menu, so the chat
// gets the full height; once the dialog closes, both return.
void HomeShell::layoutChrome()
{
    const bool messengerWindow = m_options.messengerWindowMode;
    const bool characterFull = !messengerWindow && m_section == LauncherSection::character;
    const bool narrowChat = !m_desktop && m_section == LauncherSection::messenger && dialogOpen();
    const bool narrowChrome = !m_desktop && !characterFull && !narrowChat && !messengerWindow;
    const bool sidebar = !messengerWindow && m_desktop;
    if (m_sidebar) {
        m_sidebar->setVisible(sidebar);
        if (sidebar)
            m_sidebar->refresh(m_section, m_gallery && m_gallery->hasScreenshots());
    }
    if (m_header) {
        m_header->setVisible(narrowChrome);
        if (narrowChrome)
            m_header->refresh(mobileHeaderTitle(), m_selectedGame != nullptr);
    }
    if (m_bottomMenu) {
        m_bottomMenu->setVisible(narrowChrome);
        if (narrowChrome)
            m_bottomMenu->refresh(m_section, session().walletModeration().canModerate(),
                                  session().walletModeration().moderationPendingCount());
    }
    // The strip depends on there being a step back, not on the narrow chrome: it stays in an open
    // narrow chat, where the header is hidden.
    const bool strip = !messengerWindow && !m_desktop && !characterFull && mobileCanGoBack();
    m_edgeStrip->setVisible(strip);
    if (strip) {
        const int top = narrowChrome ? 64 : 0;
        // With the narrow chrome shown the strip leaves 64 pixels free at the top and at the
        // bottom. In a shell 700 high it covers 572 from y = 64; in an open chat, all 700 from y =
        // 0.
        m_edgeStrip->setGeometry(0, top, 24, height() - top - (narrowChrome ? 64 : 0));
        m_edgeStrip->raise();
    }
    const bool bottomMenu = narrowChrome;
    // The sidebar's width is passed on so that the overlay can keep clear of it. A messenger
    // window has no game page, so it gets an empty callback.
    m_overlay->setOptions(
        m_desktop, bottomMenu, sidebar ? home_shell::sidebarWidth : 0,
        messengerWindow ? std::function<void(LauncherGamePtr)>()
                        : [this](LauncherGamePtr game) { openGame(std::move(game)); });
    m_overlay->refreshFromSession();
    // Uses the same values as the overlay above: a larger bottom distance when the bottom menu is
    // visible, and the sidebar's width on the left.
    m_snackBars->place(bottomMenu ? 74 : 18, sidebar ? home_shell::sidebarWidth : 0);
}

QList<QRect> HomeShell::snackBarObstacles() const
{
    // The rectangles are collected in the shell's own coordinates, whatever the depth of the
    // widget they come from.
    QList<QRect> obstacles;
    const auto add = [&](const QWidget *widget) {
        if (widget && widget->isVisible())
            obstacles.append(QRect(widget->mapTo(this, QPoint(0, 0)), widget->size()));
    };
    add(m_overlay);
    // The composer is looked up by object name in the current page, so pages without one add
    // nothing.
    if (m_page)
        add(m_page->findChild<QWidget *>(QStringLiteral("messenger_composer")));
    // A layer over the shell (a dialog): its lowest row of buttons stays in reach.
    const QList<const QWidget *> chrome{m_sidebar,   m_header,  m_pageHost, m_bottomMenu,
                                        m_edgeStrip, m_overlay, m_snackBars};
    // A visible child widget that is not part of the known chrome is taken for a layer. A new
    // permanent child of the shell must be added to the list above, or its buttons will push the
    // snack bars away.
    for (const QObject *child : children()) {
        const auto *layer = qobject_cast<const QWidget *>(child);
        if (!layer || chrome.contains(layer) || !layer->isVisible())
            continue;
        // Only buttons in view count: one scrolled out of a list lies far below the real row.
        QList<QRect> buttons;
        int lowest = std::numeric_limits<int>::min();
        for (const QAbstractButton *button : layer->findChildren<QAbstractButton *>()) {
            // The rectangle is relative to the layer; since the layer is a direct child of the
            // shell, adding its position gives shell coordinates.
            const QRect shown = SnackBar::shownRect(button, layer).translated(layer->pos());
            if (shown.isEmpty())
                continue;
            buttons.append(shown);
            // QRect::bottom() is the last row inside the rectangle, so one is added to get the
            // edge below it.
            lowest = std::max(lowest, shown.bottom() + 1);
        }
        constexpr int actionRowHeight = 64;
        // Buttons whose lower edge lies less than 64 pixels above the lowest one count as the same
        // row. With edges at 500, 490 and 300 the limit is 436, so the first two are kept. Without
        // buttons the loop does not run, and the initial minimum is never used in the subtraction.
        for (const QRect &button : buttons)
            if (button.bottom() + 1 > lowest - actionRowHeight)
                obstacles.append(button);
    }
    return obstacles;
}

void HomeShell::resizeEvent(QResizeEvent *event)
{
    RootPage::resizeEvent(event);
    const bool desktop = home_shell::isDesktopWidth(event->size().width());
    // Only crossing the width limit needs a full redraw, because the page must change its layout
    // too. Any other resize just moves the chrome, which keeps dragging the window edge cheap.
    if (desktop != m_desktop) {
        m_desktop = desktop;
        redraw();
    } else {
        layoutChrome();
    }
}

bool HomeShell::event(QEvent *event)
{
    // System back on a narrow window steps back inside the shell.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // In a wide window, or with nowhere to go back to, the event passes on to the base class
        // unhandled.
        if (mouse->button() == Qt::BackButton && !m_desktop && mobileCanGoBack()) {
            handleNestedBack();
            return true;
        }
    }
    return RootPage::event(event);
}

// ---- one-shot messages ------------------------------------------------------------------

void HomeShell::runMessageChecks()
{
    // These run on every redraw, so each check remembers what it has already handled and stays
    // silent until that changes.
    checkSuccessMessage();
    checkErrorMessage();
    checkMessengerNotification();
    checkFriendInvite();
    checkGameEnded();
}

// Success: once per appearance; cleared after it is queued.
void HomeShell::checkSuccessMessage()
{
    SessionController &s = session();
    if (!s.successMessage()) {
        // Forgetting the last text once the message is gone lets the same text be shown again when
        // it is set anew.
        m_lastSuccessMessage.reset();
        return;
    }
    if (s.successMessage() == m_lastSuccessMessage)
        return;
    m_lastSuccessMessage = s.successMessage();
    // The text is copied and the shell held weakly, since both the message and the shell may be
    // gone when the timer fires.
    QPointer<HomeShell> self(this);
    const QString text = *s.successMessage();
    QTimer::singleShot(0, this, [self, text] {
        if (!self)
            return;
        self->m_snackBars->enqueue(text, false, 6000);
        self->session().clearSuccessMessage();
    });
}

// An error: the game's failure gets its dialog, any other a snack bar.
void HomeShell::checkErrorMessage()
{
    SessionController &s = session();
    if (!s.errorMessage()) {
        m_lastErrorMessage.reset();
        return;
    }
    if (s.errorMessage() == m_lastErrorMessage)
        return;
    m_lastErrorMessage = s.errorMessage();
    QPointer<HomeShell> self(this);
    const QString text = *s.errorMessage();
    // The details and the log path are read now, together with the error they belong to, and not
    // when the timer fires. The error counts as a game failure only if its text equals the
    // recorded details.
    const bool gameFailure = s.gameLaunch().gameFailureDetails() == s.errorMessage();
    const std::optional<QString> logPath = s.gameLaunch().gameFailureLogPath();
    const int duration = text == s.strings().gameCoreVersionUnsupported() ? 14000 : 7000;
    QTimer::singleShot(0, this, [self, text, gameFailure, logPath, duration] {
        if (!self)
            return;
        // Cleared before anything is shown, so a redraw during the dialog does not find the
        // handled error still pending.
        self->session().clearErrorMessage();
        if (gameFailure)
            self->showGameFailureDialog(text, logPath);
        else
            self->m_snackBars->enqueue(text, true, duration);
    });
}

// A new message notified by the messenger: the desktop notification and the snack bar.
void HomeShell::checkMessengerNotification()
{
    SessionController &s = session();
    MessengerController *messenger = s.messenger();
    if (!messenger)
        return;
    const int counter = messenger->notificationCounter();
    // The snapshot is replaced on every check, even when there is nothing to notify, so the
    // comparison below covers only what changed since the previous redraw.
    const QList<MessengerDialogPtr> dialogsBefore = std::exchange(m_dialogsAtLastCheck, messenger->dialogs());
    if (counter == 0 || counter == m_lastNotificationCounter)
        return;
    // One change can carry several messages when a burst is applied at once.
    const int arrived = counter > m_lastNotificationCounter ? counter - m_lastNotificationCounter : 1;
    m_lastNotificationCounter = counter;
    const QString title = messenger->lastNotificationTitle().value_or(
        s.strings().pick(QStringLiteral("Повідомлення"), QStringLiteral("Сообщения"), QStringLiteral("Messages")));
    const QString body = messenger->lastNotificationBody().value_or(QString());
    // A separate messenger window shows only its snack bar and leaves the desktop notification
    // out.
    if (messenger->lastNotificationEvent() && !m_options.messengerWindowMode)
        startGuarded(s.showDesktopMessengerNotification(*messenger->lastNotificationEvent()),
                     QStringLiteral("desktop notification"));
    const QString text = body.isEmpty() ? title : title + QStringLiteral(": ") + body;
    const std::optional<qint64> dialogId = messenger->lastNotificationEvent()
                                               ? std::optional<qint64>(messenger->lastNotificationEvent()->dialogId())
                                               : std::nullopt;
    // A single message cannot come from several dialogs. For more than one, anything but a clear
    // match with the notified dialog, including a missing event, counts as several.
    const bool severalDialogs = arrived > 1 && !onlyDialogNotified(dialogsBefore, messenger->dialogs(), dialogId);
    const QString openText = s.strings().openDialog();
    QPointer<HomeShell> self(this);
    QTimer::singleShot(0, this, [self, text, dialogId, openText, arrived, severalDialogs] {
        if (self)
            self->showMessageNotice(text, dialogId, openText, arrived, severalDialogs);
    });
}

void HomeShell::showMessageNotice(const QString &text, std::optional<qint64> dialogId, const QString &openText,
                                  int messages, bool severalDialogs)
{
    QPointer<HomeShell> self(this);
    ShellSnackBars::MessageNotice notice;
    notice.text = text;
    notice.messages = messages;
    notice.actionText = openText;
    // 0 stands for a notice without a dialog; such a notice also gets no open action.
    notice.key = dialogId.value_or(0);
    notice.mixedKeys = severalDialogs;
    notice.collapsedText = [self](int count) { return self ? self->strings().newMessagesCount(count) : QString(); };
    if (dialogId)
        notice.open = [self, id = *dialogId] {
            if (!self)
                return;
            // A messenger window already shows the messenger, so only the main shell has to change
            // section before the dialog is opened.
            if (!self->m_options.messengerWindowMode)
                self->openSection(LauncherSection::messenger);
            if (MessengerController *chat = self->session().messenger())
                startGuarded(chat->openDialogById(id), QStringLiteral("open notified dialog"));
        };
    // Messages from several chats: the messenger's list of them.
    if (!m_options.messengerWindowMode)
        notice.openAll = [self] {
            if (self)
                self->openSection(LauncherSection::messenger);
        };
    // A notice that can be opened uses the duration meant for actions; one without a dialog uses
    // 5000.
    m_snackBars->enqueueMessage(std::move(notice), dialogId ? ShellSnackBars::actionDurationMs : 5000);
}

// A friend invitation from a link: each token is offered once in this shell.
void HomeShell::checkFriendInvite()
{
    SessionController &s = session();
    const std::optional<QString> &inviteToken = s.friendsProfile().pendingFriendInviteToken();
    // Without a signed-in user the token is not remembered, so a later redraw offers it once there
    // is one.
    if (!inviteToken || inviteToken->isEmpty() || inviteToken == m_lastFriendInviteToken || !s.user())
        return;
    m_lastFriendInviteToken = *inviteToken;
    QPointer<HomeShell> self(this);
    QTimer::singleShot(0, this, [self, token = *inviteToken] {
        if (self)
            self->offerFriendInvite(token);
    });
}

void HomeShell::offerFriendInvite(const QString &token)
{
    // The invitation runs as a coroutine that can outlast the shell, so each hook holds it weakly
    // and does nothing once it is gone.
    QPointer<HomeShell> self(this);
    HomePages::InviteLinks hooks;
    hooks.openFriends = [self] {
        if (self)
            self->openSection(LauncherSection::friends);
    };
    hooks.showError = [self](const QString &text) {
        if (self)
            self->m_snackBars->enqueue(text, true, 4000);
    };
    hooks.forgetToken = [self] {
        // With the memory cleared, a token that is still pending passes the test in
        // checkFriendInvite() at the next redraw.
        if (self)
            self->m_lastFriendInviteToken.reset();
    };
    hooks.images = m_images;
    startGuarded(m_pages.friendInvite(QPointer<QWidget>(this), &session(), token, std::move(hooks)),
                 QStringLiteral("friend invitation"));
}

// The game has just ended: its new screenshots may be in the gallery.
void HomeShell::checkGameEnded()
{
    const bool running = session().gameLaunch().runningGame() != nullptr;
    // Only the step from running to not running counts. The refresh is posted because a gallery
    // change signalled during this redraw would be dropped by the m_redrawing guard.
    if (m_wasGameRunning && !running) {
        QPointer<HomeShell> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_gallery)
                startGuarded(self->m_gallery->refresh(), QStringLiteral("screenshot gallery"));
        });
    }
    m_wasGameRunning = running;
}

void HomeShell::showGameFailureDialog(const QString &text, const std::optional<QString> &logPath)
{
    // The folder callback lives with the dialog, which is hosted by the layer host and not stored
    // here, so it checks that the shell still exists before it reports a folder that could not be
    // opened.
    QPointer<HomeShell> self(this);
    auto *layer =
        new GameFailureLayer(LauncherLayer::hostFor(this), strings(), text, logPath, [self](const QString &folder) {
            // The platform's own folder view; the launcher does not wait for it.
            if (self && !platform::urlOpener().openFolder(folder))
                self->m_snackBars->enqueue(self->strings().technicalProblems(), true, 4000);
        });
    layer->present();
}

} // namespace velmoro
