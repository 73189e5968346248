/*
 * Checks the launcher's home window and the parts it is built from: section and page switching,
 * back steps, sidebar, snack bars, download and running-game panels, tiles, the swipe strip and
 * the focus ring. Window tests start a session over a fake backend, hand it to a shell and drive
 * that by calls, clicks or keys; a test that needs session changes on screen connects them to the
 * shell's refresh itself. Rules that need no widget are called directly with rows of values.
 * Layout, deletion and network replies settle in the event loop, so results that depend on them
 * are awaited with the QTRY checks instead of being read at once.
 */
#include "await_task.h"
#include "core/state/messenger/messenger_controller.h"
#include "framed_window.h"
#include "keyboard_walk.h"
#include "png_bytes.h"
#include "session_fixture.h"
#include "ui/app/home_composition.h"
#include "ui/screens/game/game_page.h"
#include "ui/screens/home/download_overlay.h"
#include "ui/screens/home/game_failure_layer.h"
#include "ui/screens/home/games_grid.h"
#include "ui/screens/home/home_shell.h"
#include "ui/screens/home/shell_chrome.h"
#include "ui/screens/home/shell_frame.h"
#include "ui/screens/home/shell_rules.h"
#include "ui/screens/profile/app_settings_page.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_scroll_bars.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/count_badge.h"
#include "ui/widgets/network_image_cache.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace velmoro;
using velmoro::testing::SessionFixture;
namespace hs = velmoro::home_shell;
using S = LauncherSection;

// Data columns and QFETCH carry their values through Qt's meta-type system. The macro has to stand
// at global scope, outside any namespace, and before the first column of the type.
Q_DECLARE_METATYPE(velmoro::LauncherSection)
Q_DECLARE_METATYPE(velmoro::home_shell::NestedBack)

namespace {

// Only the id and the title are set; the other fields keep their defaults. Two calls with the same
// id give two separate objects, which lets a test tell matching by id from matching by pointer.
LauncherGamePtr demoGame(const QString &id)
{
    LauncherGame::Fields fields;
    fields.id = id;
    fields.title = QStringLiteral("Game ") + id;
    return std::make_shared<const LauncherGame>(std::move(fields));
}

// Both panels up: a client download at half, and game g1 running.
void showDownloadAndRunningGame(DownloadOverlay &overlay)
{
    // The three parts are the downloads, the running game and its process id. The client is
    // downloading and not the launcher's own update, so it is picked as the task to show.
    overlay.refreshFrom(
        {{DownloadTask(
             {.id = "client-velmoro", .title = "Game client", .status = DownloadStatus::downloading, .progress = 0.5})},
         demoGame("g1"),
         77});
}

// The id doubles as the title, so a row of test data needs to name a task only once.
DownloadTask task(const QString &id, DownloadStatus status, double progress = 0)
{
    return DownloadTask({.id = id, .title = id, .status = status, .progress = progress});
}

// A picture of one colour gives the same pixel wherever a test samples it, however the widget
// scales or crops it. The helper it calls has the same name, so the call must be qualified: this
// function hides the other.
QByteArray solidPng(QColor colour)
{
    return velmoro::testing::solidPng(QSize(64, 64), colour);
}

// The point is in the widget's own coordinates, while the grabbed image is in device pixels. At a
// ratio of 2, point (33, 32) is read at pixel (66, 64); without the factor the sample would miss
// on a scaled screen.
QColor pixelAt(QWidget *widget, QPoint point)
{
    return widget->grab().toImage().pixelColor(point * widget->devicePixelRatioF());
}

// A page of black and white lines, 3 px each: what text behind a panel looks like up close.
class StripedPage final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // A period of 6 px: rows 0 to 2 are black and rows 3 to 5 keep the white laid down before,
        // then it repeats. Equal shares of both make an even blur come out as one grey.
        for (int y = 0; y < height(); y += 6)
            painter.fillRect(0, y, width(), 3, Qt::black);
    }
};

// Snack timing by hand: the test decides when the shown bar's time is up.
class ManualSnackTimer final : public SnackBarTimer {
public:
    int durationMs = 0;
    // Counts the starts, so a test can tell a notice that joined the shown bar from one that
    // restarted its time.
    int starts = 0;
    // Empty while no bar is being timed: before the first start, after a stop and once it has
    // fired.
    std::function<void()> expire;
    // A new start replaces the callback before it, so just the bar shown last can expire.
    void start(int ms, std::function<void()> onExpire) override
    {
        durationMs = ms;
        ++starts;
        expire = std::move(onExpire);
    }
    // Dropping the callback makes a later fire() do nothing, as a stopped clock would.
    void stop() override { expire = {}; }
    void fire()
    {
        // The callback is moved out and the field emptied before it runs. Expiry can show the next
        // bar, which calls start() and stores a new callback here; clearing the field afterwards
        // would wipe that one.
        auto run = std::move(expire);
        // A moved-from std::function may hold anything, so it is emptied explicitly.
        expire = {};
        if (run)
            run();
    }
};

// Members are destroyed in reverse order, so the shell goes before the fixture that holds the
// session it was built on. Keep the fixture first.
struct ShellHarness {
    SessionFixture fixture;
    std::unique_ptr<HomeShell> shell;
    // The default width of 1200 is above the breakpoint of 900 and gives the desktop layout; tests
    // of the narrow layout pass their own size. Session changes are not connected to the shell
    // here.
    explicit ShellHarness(HomeShell::Options options = {}, QSize size = {1200, 760})
    {
        // Has to come first: the next line dereferences the session.
        fixture.start(false);
        shell = std::make_unique<HomeShell>(*fixture.session, composeHomePages(), std::move(options));
        shell->resize(size);
        shell->show();
    }
    // Asked afresh at each call, because opening a section or a game can replace the page. Hold
    // the result in a QPointer if it must outlive such a step.
    QWidget *page() const { return shell->currentPage(); }
};

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which then runs
// once per row. Each run builds its own widgets and session, so no row sees what another left
// behind.
class HomeShellTest : public QObject {
    Q_OBJECT
private slots:
    void initialSection_data()
    {
        QTest::addColumn<bool>("startInMessenger");
        QTest::addColumn<bool>("showOnboarding");
        QTest::addColumn<LauncherSection>("section");
        QTest::newRow("plain") << false << false << S::home;
        QTest::newRow("onboarding") << false << true << S::character;
        // Both flags are set here, which is what settles their order: the messenger is chosen
        // first, and onboarding counts only without it.
        QTest::newRow("messenger wins over onboarding") << true << true << S::messenger;
    }
    void initialSection()
    {
        QFETCH(bool, startInMessenger);
        QFETCH(bool, showOnboarding);
        QFETCH(LauncherSection, section);
        ShellHarness h({.startInMessenger = startInMessenger, .showOnboarding = showOnboarding});
        QCOMPARE(h.shell->section(), section);
        // A later change of the flag does not move the section.
        h.shell->setShowOnboarding(!showOnboarding);
        // The refresh gives the shell a chance to read the flipped flag again. In the plain row
        // the flag goes from false to true, and the section must still be home and not character.
        h.shell->refresh();
        QCOMPARE(h.shell->section(), section);
    }

    void nestedBack_data()
    {
        QTest::addColumn<bool>("game");
        QTest::addColumn<LauncherSection>("section");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<hs::NestedBack>("back");
        QTest::addColumn<bool>("canGoBack");
        using B = hs::NestedBack;
        // A chat dialog is open as well in this row, so it shows that the game page is asked about
        // before the dialog, and the dialog before the section.
        QTest::newRow("game page closes first") << true << S::messenger << true << B::closeGame << true;
        QTest::newRow("open chat closes, section stays") << false << S::messenger << true << B::closeDialog << true;
        QTest::newRow("messenger without chat goes home") << false << S::messenger << false << B::openHome << true;
        QTest::newRow("character goes to profile") << false << S::character << false << B::openSettings << true;
        QTest::newRow("catalog goes home") << false << S::catalog << false << B::openHome << true;
        // The one row in which back has nothing to do, and so the one in which canGoBack is false.
        QTest::newRow("home holds nothing back") << false << S::home << false << B::nothing << false;
    }
    void nestedBack()
    {
        QFETCH(bool, game);
        QFETCH(LauncherSection, section);
        QFETCH(bool, dialog);
        QFETCH(hs::NestedBack, back);
        QFETCH(bool, canGoBack);
        // The two functions take the same arguments and have to agree: whenever the first names a
        // step, the second must allow going back.
        QCOMPARE(hs::nestedBackFor(game, section, dialog), back);
        QCOMPARE(hs::mobileCanGoBack(game, section, dialog), canGoBack);
    }

    void gameFromCatalogueReturnsHome()
    {
        ShellHarness h;
        h.shell->openSection(S::catalog);
        QCOMPARE(h.page()->objectName(), QStringLiteral("catalog_page"));
        // Opening a game moves the section to home. That is why closing the game leads to the home
        // page although it was opened from the catalogue.
        h.shell->openGame(demoGame("g1"));
        QCOMPARE(h.shell->section(), S::home);
        QVERIFY(qobject_cast<GamePage *>(h.page()));
        QCOMPARE(h.shell->mobileHeaderTitle(), QStringLiteral("Game g1"));
        // Emits the page's own signal, which takes the path of its back control without having to
        // find and click a button.
        emit qobject_cast<GamePage *>(h.page())->backRequested();
        QVERIFY(!h.shell->selectedGame());
        QCOMPARE(h.page()->objectName(), QStringLiteral("home_games_page"));
        // Back from the character section opens the profile; from there, home.
        h.shell->openSection(S::character);
        // Two back steps in a row: character leads to the profile, which is a page of its own and
        // not home, and the profile leads home.
        h.shell->handleNestedBack();
        QCOMPARE(h.page()->objectName(), QStringLiteral("profile_page"));
        h.shell->handleNestedBack();
        QCOMPARE(h.shell->section(), S::home);
    }

    void screenshotsNeedAGallery()
    {
        ShellHarness h; // no screenshot service: no gallery
        // The catalogue is opened first so that a refusal can be seen: the section must stay
        // there, neither moving to screenshots nor falling back to home.
        h.shell->openSection(S::catalog);
        h.shell->openSection(S::screenshots);
        QCOMPARE(h.shell->section(), S::catalog);
    }

    void pagesKeptAcrossUpdates()
    {
        ShellHarness h;
        h.shell->openSection(S::catalog);
        // A QPointer turns null when its widget is deleted, so it shows both that the page is kept
        // now and that it is freed at the end.
        QPointer<QWidget> catalog = h.page();
        auto *search = catalog->findChild<QLineEdit *>("catalog_search_field");
        QVERIFY(search);
        // Typed text lives in the field alone. A page rebuilt by the refresh or the resize would
        // come back with an empty search, even if it looked the same.
        QTest::keyClicks(search, "sky");
        h.fixture.session->clearErrorMessage(); // any notification
        h.shell->refresh();
        h.shell->resize(700, 700); // another layout, the same page
        QCOMPARE(h.page(), catalog.data());
        QCOMPARE(search->text(), QStringLiteral("sky"));
        h.shell->openGame(demoGame("a"));
        QPointer<QWidget> gameA = h.page();
        // A new object with the same id: the open page must be recognised by the game's id and
        // kept, not replaced because the pointer differs.
        h.shell->openGame(demoGame("a"));
        QCOMPARE(h.page(), gameA.data());
        // Another id has to give another page; a kept one would go on showing game a.
        h.shell->openGame(demoGame("b"));
        QVERIFY(h.page() != gameA.data());
        // The catalogue page lost its place when the first game opened. Its deletion may wait for
        // the event loop, which this check keeps running.
        QTRY_VERIFY(!catalog);
    }

    void refreshTimerRule()
    {
        ShellHarness main;
        QVERIFY(main.shell->gamesRefreshTimerActive());
        // The signal is emitted by hand, so the test does not depend on the window system really
        // taking the focus away.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!main.shell->gamesRefreshTimerActive());
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(main.shell->gamesRefreshTimerActive());

        // A window opened for the messenger alone shows no games, so it must not ask for them on a
        // timer.
        ShellHarness messenger({.startInMessenger = true, .messengerWindowMode = true});
        QVERIFY(!messenger.shell->gamesRefreshTimerActive());
        // Leaving and coming back is what restarts the timer in the main window. The pair shows
        // that the same event does not start one here.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!messenger.shell->gamesRefreshTimerActive());
        QVERIFY(!messenger.shell->findChild<QWidget *>("desktop_sidebar"));
        QCOMPARE(messenger.shell->section(), S::messenger);
    }

    void breakpoint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("desktop");
        // The two widths on either side of the limit: 900 itself already counts as wide.
        QTest::newRow("900 is wide") << 900 << true;
        QTest::newRow("899 is narrow") << 899 << false;
    }
    void breakpoint()
    {
        QFETCH(int, width);
        QFETCH(bool, desktop);
        ShellHarness h({}, QSize(width, 700));
        QCOMPARE(h.shell->isDesktopLayout(), desktop);
        // The sidebar and the bottom bar exist in both layouts and only change their visibility,
        // so the lookups succeed in either row.
        QCOMPARE(h.shell->findChild<QWidget *>("desktop_sidebar")->isVisible(), desktop);
        QCOMPARE(h.shell->findChild<QWidget *>("bottom_nav_bar")->isVisible(), !desktop);
        // Narrow: the swipe strip only away from the plain home page.
        QVERIFY(!h.shell->findChild<QWidget *>("mobile_edge_back_strip")->isVisible());
        // Away from home there is something to go back to, so the strip appears, though in the
        // narrow layout only.
        h.shell->openSection(S::catalog);
        QCOMPARE(h.shell->findChild<QWidget *>("mobile_edge_back_strip")->isVisible(), !desktop);
        // The character page fills a narrow window alone.
        h.shell->openSection(S::character);
        // In the wide row both bars are hidden anyway, so the same two checks hold for both rows;
        // it is the narrow row that tests the rule.
        QVERIFY(!h.shell->findChild<QWidget *>("bottom_nav_bar")->isVisible());
        QVERIFY(!h.shell->findChild<QWidget *>("mobile_header")->isVisible());
    }

    // A wide page's minimum width never holds the window wide: narrowing it
    // below the breakpoint gives the narrow layout in every section.
    void narrowingIsNotHeldBackByThePage_data()
    {
        QTest::addColumn<LauncherSection>("section");
        QTest::newRow("messenger") << S::messenger;
        QTest::newRow("friends") << S::friends;
        QTest::newRow("catalog") << S::catalog;
    }
    void narrowingIsNotHeldBackByThePage()
    {
        QFETCH(LauncherSection, section);
        ShellHarness h({}, QSize(1200, 700));
        h.shell->openSection(section);
        // Once the window is exposed its layout has run, so the page's minimum width has had its
        // chance to hold the window wide.
        QVERIFY(QTest::qWaitForWindowExposed(h.shell.get()));
        QVERIFY(h.shell->isDesktopLayout());
        h.shell->resize(700, 700);
        // The window system may apply a new size later, so the width is awaited. A minimum width
        // above 700 would leave the window wider and fail here.
        QTRY_COMPARE(h.shell->width(), 700);
        QVERIFY(!h.shell->isDesktopLayout());
        // The cause is checked as well as the effect: a minimum at or above the breakpoint would
        // make the narrow layout impossible to reach by dragging the window's edge.
        QVERIFY(h.shell->minimumSizeHint().width() < home_shell::desktopBreakpoint);
    }

    // The full rows fit only a tall window; below that the sidebar tightens
    // so that every entry, a moderator's nine included, fits the default window.
    void sidebarSizes_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("rowHeight");
        // The limit is computed from the same measures the sidebar uses, so the next two rows stay
        // exactly on it and one pixel below it when those measures change.
        const int fullFit = hs::sidebarNeededHeight(hs::sidebarMetrics(false), 7);
        QTest::newRow("tall, nine entries") << 900 << 9 << false << 48;
        QTest::newRow("full rows just fit") << fullFit << 7 << false << 48;
        // Compact but still with rows of 48: the sidebar gives up other space first and lowers its
        // rows only when that is not enough.
        QTest::newRow("one pixel short") << fullFit - 1 << 7 << true << 48;
        QTest::newRow("default window, seven entries") << 608 << 7 << true << 48;
        // The same height as the row above with two entries more: rows drop from 48 to 36 where
        // seven entries could keep them.
        QTest::newRow("default window, nine entries") << 608 << 9 << true << 36;
        QTest::newRow("lowest window, nine entries") << 540 - 40 << 9 << true << 32;
        // The smallest rows, 30 high. From here on a lower sidebar scrolls instead of shrinking
        // further.
        QTest::newRow("short, nine entries") << 400 << 9 << true << 30;
    }
    void sidebarSizes()
    {
        QFETCH(int, height);
        QFETCH(int, entries);
        QFETCH(bool, compact);
        QFETCH(int, rowHeight);
        // Height and number of entries are all the rule needs, so it can be checked without
        // building a sidebar.
        const hs::SidebarMetrics metrics = hs::sidebarMetricsFor(height, entries);
        QCOMPARE(metrics.compact, compact);
        QCOMPARE(metrics.rowHeight, rowHeight);
        // Whatever the rows, all of them fit unless even the tightest ones cannot.
        if (height >= hs::sidebarNeededHeight(hs::sidebarTightMetrics(), entries))
            QVERIFY(hs::sidebarNeededHeight(metrics, entries) <= height);
        // A lower window never gets taller rows.
        QVERIFY(hs::sidebarMetricsFor(height - 1, entries).rowHeight <= rowHeight);
    }

    // A moderator's nine entries fit down to the lowest window the launcher
    // allows: each one wholly in view, no scroll bar.
    void moderatorSidebarFitsLowWindows_data()
    {
        QTest::addColumn<int>("windowHeight");
        // The sidebar gets the window's height less 40 for the title bar: 500 px in this row and
        // 560 in the next.
        QTest::newRow("900 x 540") << 540;
        QTest::newRow("900 x 600") << 600;
    }
    void moderatorSidebarFitsLowWindows()
    {
        QFETCH(int, windowHeight);
        theme::installLauncherScrollBars();
        SessionFixture fixture;
        SessionController &session = fixture.start(false);
        // The sign-in reply has to be routed before signIn is called. Its isAdmin value is what
        // gives the user the moderation entry, the ninth in the list.
        fixture.backend.route(
            "POST", "/login/launcherPC",
            velmoro::testing::FakeReply::json(
                {{"type", "success"}, {"userId", "7"}, {"token", "tok-7"}, {"login", "ann"}, {"isAdmin", true}}));
        QVERIFY(velmoro::testing::awaitTask(session.signIn("ann", "secret")));
        // Makes sure that the right to moderate really came out of the reply; without it the
        // sidebar would have an entry less and the test would prove too little.
        QVERIFY(session.walletModeration().canModerate());
        // The sidebar stands alone, without a shell. Its navigation callback does nothing, because
        // no entry is pressed here.
        DesktopSidebar sidebar(
            session, [](LauncherSection) {}, composeHomePages().dialogs);
        sidebar.resize(hs::sidebarWidth, windowHeight - 40); // beneath the title bar
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        sidebar.refresh(S::home, true);
        auto *scroll = sidebar.findChild<QScrollArea *>("desktop_sidebar_scroll");
        const QList<const char *> rows{
            "desktop_nav_home",    "desktop_nav_catalog",       "screenshot_gallery_nav_item",
            "moderation_nav_item", "desktop_nav_game_settings", "desktop_nav_messenger",
            "desktop_nav_friends", "desktop_nav_character",     "desktop_nav_profile"};
        // The row's rectangle is moved into the viewport's coordinates and has to lie wholly
        // inside, so a row cut off by a single pixel fails. Visibility is asked separately, as a
        // hidden row can still have a rectangle in view.
        const auto inView = [&](const char *key) {
            auto *row = sidebar.findChild<QWidget *>(key);
            const QRect shown(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
            return row->isVisible() && scroll->viewport()->rect().contains(shown);
        };
        // Waits until the layout has settled. After that each row is checked once, without
        // waiting.
        QTRY_VERIFY(inView("desktop_nav_profile"));
        for (const char *key : rows)
            QVERIFY2(inView(key), key);
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        // The tiles and Log out below the list are whole too.
        for (const char *key : {"desktop_balance_tile", "desktop_user_tile", "home_sign_out_button"}) {
            // These three lie outside the scrolled list, so they are measured against the sidebar
            // itself.
            auto *tile = sidebar.findChild<QWidget *>(key);
            QVERIFY2(tile && sidebar.rect().contains(QRect(tile->mapTo(&sidebar, QPoint(0, 0)), tile->size())), key);
        }
    }

    // At the default window size every entry shows without a scroll bar; in a
    // shorter window the list scrolls, with the launcher's own bar, and the open
    // entry is brought into view.
    void sidebarShowsEveryEntryAndTheOpenOne()
    {
        // Has to precede the sidebar, because the bar's width and the colour of its handle are
        // compared with the theme's values further down.
        theme::installLauncherScrollBars();
        SessionFixture fixture;
        SessionController &session = fixture.start(false);
        DesktopSidebar sidebar(
            session, [](LauncherSection) {}, composeHomePages().dialogs);
        sidebar.resize(hs::sidebarWidth, 648 - 40); // the default window less its title bar
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        sidebar.refresh(S::home, true);
        auto *scroll = sidebar.findChild<QScrollArea *>("desktop_sidebar_scroll");
        QScrollBar *bar = scroll->verticalScrollBar();
        const auto inView = [&](const char *key) {
            auto *row = sidebar.findChild<QWidget *>(key);
            const QRect shown(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
            return scroll->viewport()->rect().contains(shown);
        };
        // Eight names: this user does not moderate, so the moderation entry is left out.
        const QList<const char *> rows{
            "desktop_nav_home",    "desktop_nav_catalog",   "screenshot_gallery_nav_item", "desktop_nav_messenger",
            "desktop_nav_friends", "desktop_nav_character", "desktop_nav_profile",         "desktop_nav_game_settings"};
        QTRY_VERIFY(inView("desktop_nav_profile"));
        for (const char *key : rows)
            QVERIFY2(inView(key), key);
        QVERIFY(!bar->isVisible());
        // At 608 px the eight entries fit only in the compact form, so the missing scroll bar is
        // owed to the tighter spacing.
        QVERIFY(sidebar.isCompact());

        // Short: the list scrolls, and opening the last entry brings it into view.
        sidebar.resize(hs::sidebarWidth, 420);
        QTRY_VERIFY(bar->isVisible());
        // Home is still the open entry, so nothing has scrolled yet and the last entry lies below
        // the view.
        QVERIFY(!inView("desktop_nav_profile"));
        // The profile entry belongs to the settings section, so opening that section has to scroll
        // the list to it.
        sidebar.refresh(S::settings, true);
        QTRY_VERIFY(inView("desktop_nav_profile"));
        QVERIFY(bar->value() > 0);
        // The bar is the launcher's: slim, its handle in the launcher's grey.
        QCOMPARE(bar->width(), theme::scrollBarExtent);
        // Goes down the middle column of the bar's picture, in the picture's own pixels, until one
        // has exactly the handle's colour. One match is enough, since where the handle lies
        // depends on the scroll position.
        const QImage shot = bar->grab().toImage();
        bool handle = false;
        for (int y = 0; y < shot.height() && !handle; ++y)
            handle = shot.pixel(shot.width() / 2, y) == theme::scrollBarHandle;
        QVERIFY(handle);

        // Tall: the full rows again, and no bar.
        sidebar.resize(hs::sidebarWidth, 900);
        // Growing has to undo the compact form: the sidebar may not stay tight once it has been.
        QTRY_VERIFY(!sidebar.isCompact());
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(sidebar.findChild<QWidget *>("desktop_nav_home")->height(), 48);
    }

    // The narrow header cuts a long title to the room it has once laid out, and
    // shows all of it again when the window grows.
    void narrowHeaderTitleFollowsItsWidth()
    {
        // At 420 px the header has far too little room for the title used here.
        ShellHarness h({}, QSize(420, 700));
        LauncherGame::Fields fields;
        fields.id = QStringLiteral("g-long");
        fields.title = QStringLiteral("Sky Islands of the Northern Lantern Keepers");
        h.shell->openGame(std::make_shared<const LauncherGame>(std::move(fields)));
        auto *title = h.shell->findChild<QLabel *>("mobile_header_title");
        QVERIFY(title);
        // The cut needs the label's final width, so it shows only after the layout has run. 0x2026
        // is the ellipsis character.
        QTRY_VERIFY(title->text().endsWith(QChar(0x2026)));
        // Measured with the label's own font. A cut made for an older or a guessed width could
        // still run past the edge.
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
        QCOMPARE(title->toolTip(), QStringLiteral("Sky Islands of the Northern Lantern Keepers"));
        // 880 is still below the breakpoint of 900, so the narrow header stays in use and gains
        // 460 px of room.
        h.shell->resize(880, 700);
        QTRY_COMPARE(title->text(), QStringLiteral("Sky Islands of the Northern Lantern Keepers"));
    }

    void errorShownOncePerAppearance()
    {
        ShellHarness h;
        SessionController &session = *h.fixture.session;
        // The harness makes no such connection. Without it the shell would never hear of the
        // error.
        QObject::connect(&session, &SessionController::changed, h.shell.get(), &HomeShell::refresh);
        auto *snack = h.shell->findChild<ShellSnackBars *>();
        // Signed out, a launch fails at once with "session expired".
        velmoro::testing::awaitTask(session.gameLaunch().launchGame(demoGame("g1")));
        // Read right after the launch failed, because the shell clears the message from the
        // session before it shows the bar.
        const QString text = session.errorMessage().value_or(QString());
        QVERIFY(!text.isEmpty());
        QCOMPARE(snack->shownText(), QString()); // shown after the frame
        QTRY_COMPARE(snack->shownText(), text);
        QVERIFY(!session.errorMessage()); // the shell cleared it before showing
        QVERIFY(snack->property("error").toBool());
        QCOMPARE(snack->property("durationMs").toInt(), 7000);
        // The same text again is a new appearance: it queues behind the first.
        velmoro::testing::awaitTask(session.gameLaunch().launchGame(demoGame("g1")));
        // The first bar stays for 7000 ms, so it is still up while this check waits, and the
        // second error has to be in the queue. Equal text does not make it a repeat to be dropped.
        QTRY_COMPARE(snack->queuedTexts(), QStringList{text});
    }

    // Message notices time out like every bar and collapse into one; no bar
    // holds back the errors queued after it, even under a flood of notices.
    void snackBarsTimeOutAndCollapse()
    {
        QWidget host;
        host.resize(900, 600);
        ShellSnackBars bars(&host);
        // The bars take ownership of the timer on the next line. The plain pointer is kept for
        // firing it and stays good as long as the bars do.
        auto *timer = new ManualSnackTimer;
        bars.setTimer(std::unique_ptr<SnackBarTimer>(timer));
        host.show();
        QStringList opened;
        const AppStrings en("en");
        // Builds a notice whose action writes its own text into the list, while the action for
        // several chats writes "all". The list then tells which of them ran. The key is the
        // dialog's id, by which notices of one chat are recognised.
        const auto notice = [&](const QString &text, qint64 dialog) {
            ShellSnackBars::MessageNotice n;
            n.text = text;
            n.actionText = QStringLiteral("Open");
            n.key = dialog;
            n.open = [&opened, text] { opened.append(text); };
            n.collapsedText = [en](int count) { return en.newMessagesCount(count); };
            n.openAll = [&opened] { opened.append(QStringLiteral("all")); };
            return n;
        };
        // The bars use one button for whichever notice is shown, so it is looked up once and
        // clicked throughout.
        auto *action = bars.findChild<QPushButton *>("shell_snack_bar_action");

        bars.enqueueMessage(notice("Ann: hi", 4), ShellSnackBars::actionDurationMs);
        QCOMPARE(bars.shownText(), QStringLiteral("Ann: hi"));
        QCOMPARE(bars.shownActionText(), QStringLiteral("Open"));
        QCOMPARE(timer->durationMs, 6000);
        // A second from the same chat: one bar, opening the newest; its time is not extended.
        bars.enqueueMessage(notice("Ann: there?", 4), ShellSnackBars::actionDurationMs);
        QCOMPARE(bars.shownText(), QStringLiteral("2 new messages"));
        // Still a single start: the second notice joined the bar on screen and did not prolong it.
        // Otherwise a steady flow of messages could hold the bar up for ever.
        QCOMPARE(timer->starts, 1);
        bars.enqueue(QStringLiteral("Boom"), true, 7000);
        // The notice from another chat joins the shown bar too, although an error was queued
        // before it. It brings the count to 3 and adds nothing to the queue.
        bars.enqueueMessage(notice("Bob: yo", 9), ShellSnackBars::actionDurationMs);
        QCOMPARE(bars.shownText(), QStringLiteral("3 new messages"));
        QCOMPARE(bars.queuedTexts(), QStringList{"Boom"});
        timer->fire();
        QCOMPARE(bars.shownText(), QStringLiteral("Boom"));

        // A flood while the error shows: one waiting bar, and a later error still comes after it.
        for (int i = 0; i < 1000; ++i)
            bars.enqueueMessage(notice(QStringLiteral("Ann: %1").arg(i), i % 2 ? 4 : 9), 6000);
        bars.enqueue(QStringLiteral("Later"), true, 7000);
        // The waiting bar has a count of its own: the 3 messages of the expired bar are not
        // carried over. The error queued last keeps its place behind it.
        QCOMPARE(bars.queuedTexts(), (QStringList{"1000 new messages", "Later"}));
        timer->fire();
        QCOMPARE(bars.shownText(), QStringLiteral("1000 new messages"));
        // The merged bar gets the usual time once it is shown; a thousand notices do not add up to
        // a longer stay.
        QCOMPARE(timer->durationMs, 6000);
        // Several chats: the action opens the messenger, not one of them.
        QTest::mouseClick(action, Qt::LeftButton);
        QCOMPARE(opened, QStringList{"all"});
        // Pressing the action also closes the bar, so the next one comes up without the timer
        // firing.
        QCOMPARE(bars.shownText(), QStringLiteral("Later"));
        timer->fire();
        QCOMPARE(bars.shownText(), QString());

        // One chat only: the newest notice's chat opens.
        bars.enqueueMessage(notice("Ann: a", 4), 6000);
        bars.enqueueMessage(notice("Ann: b", 4), 6000);
        QTest::mouseClick(action, Qt::LeftButton);
        // Both notices carry the key 4, so the action of the latest one runs and not the one for
        // several chats.
        QCOMPARE(opened, (QStringList{"all", "Ann: b"}));
        timer->fire();

        // A burst applied at once is counted by its messages, not by the notices.
        ShellSnackBars::MessageNotice burst = notice("Ann: c", 4);
        // One notice may speak for several messages. The count starts at 3 here, and the next
        // single notice makes it 4.
        burst.messages = 3;
        bars.enqueueMessage(std::move(burst), 6000);
        QCOMPARE(bars.shownText(), QStringLiteral("3 new messages"));
        bars.enqueueMessage(notice("Ann: d", 4), 6000);
        QCOMPARE(bars.shownText(), QStringLiteral("4 new messages"));
    }

    // Notices applied in one batch read as one bar: from two dialogs its action
    // opens the messenger's list, as two bars apart would; from one, that dialog.
    void aBatchOfNoticesOpensWhatItCameFrom_data()
    {
        QTest::addColumn<qint64>("secondDialog");
        QTest::addColumn<qint64>("opened"); // 0: the list, no dialog open
        QTest::newRow("two dialogs") << qint64(2) << qint64(0);
        QTest::newRow("one dialog") << qint64(1) << qint64(1);
    }

    void aBatchOfNoticesOpensWhatItCameFrom()
    {
        QFETCH(qint64, secondDialog);
        QFETCH(qint64, opened);
        using Json = nlohmann::ordered_json;
        SessionFixture f;
        const Json dialogs =
            Json::array({{{"id", 1}, {"title", "Ann"}, {"unread", 0}}, {{"id", 2}, {"title", "Bob"}, {"unread", 0}}});
        // Both dialogs start with nothing unread, so the number on the bar can come only from the
        // two frames sent below.
        f.backend.route("POST", "/messenger",
                        velmoro::testing::FakeReply::json(
                            {{"dialogs", dialogs}, {"messages", Json::array()}, {"messagesHasMore", false}}));
        f.backend.route("POST", "/dialog/read", velmoro::testing::FakeReply::json(Json::object()));
        QVERIFY(f.signIn({.login = "me", .accessToken = "t-1"}, "secret1"));
        HomeShell shell(*f.session, composeHomePages(), {});
        shell.resize(1200, 760);
        shell.show();
        MessengerController &messenger = *f.session->messenger();
        // The dialogs arrive with a network reply. The frames are sent once both are known.
        QTRY_COMPARE(messenger.dialogs().size(), 2);
        // Feeds a frame straight into the controller, as if it had come over the socket, stamped
        // with the present time.
        const auto notify = [&messenger](const char *id, qint64 dialogId) {
            const Json message{{"id", id},
                               {"dialogId", dialogId},
                               {"mills", QDateTime::currentMSecsSinceEpoch()},
                               {"text", "hi"},
                               {"userId", "8"}};
            messenger.applySocketFrame(
                QString::fromStdString(Json{{"type", "message/notify"}, {"message", message}}.dump()));
        };
        {
            // Two frames, one change told: as a batch of frames applies them.
            const QSignalBlocker batch(&messenger);
            // Signals are blocked while this frame is applied: the controller changes but tells
            // nobody. The blocker ends with the block, so the next frame's signal makes the shell
            // find both messages in one pass.
            notify("n1", 1);
        }
        notify("n2", secondDialog);
        auto *snack = shell.findChild<ShellSnackBars *>();
        QTRY_COMPARE(snack->shownText(), QStringLiteral("2 new messages"));
        QCOMPARE(snack->shownActionText(), QStringLiteral("Open"));
        QTest::mouseClick(snack->findChild<QPushButton *>("shell_snack_bar_action"), Qt::LeftButton);
        QTRY_VERIFY(shell.currentPage() && shell.currentPage()->objectName() == QStringLiteral("messenger_page"));
        // Only the row with one dialog has something to wait for. In the other row 0 is already
        // the value before the click, so it is read after the messenger page is up.
        if (opened)
            QTRY_COMPARE(messenger.activeDialogId(), opened);
        QCOMPARE(messenger.activeDialogId(), opened);
    }

    // A snack bar sits above whatever lies at the bottom: the running-game
    // panel, the chat composer, a dialog's buttons.
    void snackBarsKeepClearOfBottomPanels_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("running-game panel") << "panel";
        QTest::newRow("chat composer") << "composer";
        QTest::newRow("dialog button") << "dialog";
        QTest::newRow("dialog button below a scrolled list") << "scrolled";
    }
    void snackBarsKeepClearOfBottomPanels()
    {
        QFETCH(QString, obstacle);
        ShellHarness h;
        QVERIFY(QTest::qWaitForWindowExposed(h.shell.get()));
        QWidget *covered = nullptr;
        if (obstacle == "panel") {
            auto *overlay = h.shell->findChild<DownloadOverlay *>();
            // No downloads and a running game, so the lower panel is the only thing at the bottom.
            overlay->refreshFrom({{}, demoGame("g1"), 42});
            covered = overlay->findChild<QWidget *>("bottom_running_game_overlay");
        } else if (obstacle == "composer") {
            // A plain widget that shares only the object name with the real composer, 90 px high
            // along the bottom of the current page.
            covered = new QWidget(h.page());
            covered->setObjectName("messenger_composer");
            covered->setGeometry(0, h.page()->height() - 90, h.page()->width(), 90);
        } else {
            auto *layer = new QWidget(h.shell.get());
            layer->setGeometry(h.shell->rect());
            covered = new QPushButton(QStringLiteral("Continue"), layer);
            // The button's top is 60 px above the bottom edge and it is 50 high, which leaves 10
            // px free below it.
            covered->setGeometry(layer->width() / 2 - 200, layer->height() - 60, 400, 50);
            if (obstacle == "scrolled") {
                // A long form above the buttons: its last button lies scrolled out of view, far below.
                auto *area = new QScrollArea(layer);
                // Ends 80 px above the bottom, so the list and the button below it do not overlap.
                area->setGeometry(0, 0, layer->width(), layer->height() - 80);
                auto *form = new QWidget;
                // The form is 3000 px tall and its button sits at 2940, far below the part in
                // view. It is clipped by the scroll area and must not count as something to keep
                // clear of.
                form->resize(layer->width() - 20, 3000);
                (new QPushButton(QStringLiteral("Change e-mail"), form))->setGeometry(20, 2940, 200, 40);
                area->setWidget(form);
            }
            layer->show();
        }
        // A child added to a parent that is already on screen stays hidden until it is shown. The
        // composer needs this; for the others it changes nothing.
        covered->show();
        QVERIFY(covered->isVisible());
        auto *bars = h.shell->findChild<ShellSnackBars *>();
        bars->enqueue(QStringLiteral("Game launched."), false, 6000);
        // Brought into the shell's coordinates, so that it can be compared with the bar's
        // geometry.
        const QRect area(covered->mapTo(h.shell.get(), QPoint(0, 0)), covered->size());
        QVERIFY2(!bars->geometry().intersects(area), qPrintable(obstacle));
        // Just above it, not thrown to the top.
        QVERIFY(bars->geometry().bottom() < area.top());
        // Together with the line before, this holds the bar's lower edge within 40 px above the
        // obstacle.
        QVERIFY(bars->geometry().bottom() > area.top() - 40);
    }

    // A failed start: a layer beneath the title bar with the error icon and the
    // selectable diagnosis; the folder button only with a log, opening its folder
    // and leaving the notice open; Close or a press beside the card closes it.
    void gameFailureNotice_data()
    {
        QTest::addColumn<QString>("logPath");
        QTest::addColumn<bool>("withFolder");
        QTest::newRow("with a log") << "/tmp/velmoro-logs/latest.log" << true;
        // A path of nothing but spaces has to count as no log at all.
        QTest::newRow("blank log path") << "  " << false;
    }
    void gameFailureNotice()
    {
        QFETCH(QString, logPath);
        QFETCH(bool, withFolder);
        SessionFixture fixture;
        velmoro::testing::FramedWindow framed(fixture.start(false));
        QStringList folders;
        // The layer deletes itself when it closes, which the QPointer makes visible at the end.
        // The callback only records the folder, so no file manager opens during the test.
        QPointer<GameFailureLayer> layer =
            new GameFailureLayer(framed.page, AppStrings("en"), QStringLiteral("Java exited with code 1.\n<see log>"),
                                 logPath, [&folders](const QString &folder) { folders.append(folder); });
        layer->present();
        // It is a child inside the launcher's window and not a window of its own.
        QVERIFY(layer->isVisible() && !layer->isWindow());
        // The top edge lies exactly below the title bar, so the window can still be moved and
        // closed while the notice is up.
        QCOMPARE(layer->mapTo(&framed.window, QPoint(0, 0)).y(), WindowsTitleBar::barHeight);
        QCOMPARE(layer->findChild<QWidget *>("game_failure_icon")->size(), QSize(42, 42));
        auto *details = layer->findChild<QLabel *>("game_failure_details");
        QVERIFY(details->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(details->text().contains(QStringLiteral("&lt;see log&gt;"))); // shown as text, not markup
        auto *folder = layer->findChild<QPushButton *>("game_failure_open_log_folder_button");
        // Without a log the button is not made at all, rather than made and hidden.
        QCOMPARE(folder != nullptr, withFolder);
        if (withFolder) {
            folder->click();
            // The callback gets the folder, that is the path without latest.log.
            QCOMPARE(folders, QStringList{"/tmp/velmoro-logs"});
            QVERIFY(layer && layer->isVisible());
            layer->findChild<QPushButton *>("game_failure_close_button")->click();
        } else {
            // A point near the layer's corner, which lies outside the card.
            QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        }
        QTRY_VERIFY(!layer);
    }

    void swipeStrip()
    {
        int backs = 0;
        // The strip is never shown: the drag steps are called directly, with distances in place of
        // mouse events.
        ShellEdgeBackStrip strip([&] { ++backs; });
        strip.dragStart();
        // One pixel short of the 54 that go back further down, so the release does nothing.
        strip.dragUpdate(53);
        strip.dragEnd(0);
        QCOMPARE(backs, 0);
        strip.dragStart();
        strip.dragUpdate(200);
        // The distance is held at 140, however far the drag goes.
        QCOMPARE(strip.dragDistance(), 140.0);
        // Counted from the held 140, the way back leaves 50, which is below the limit. Counted
        // from the full 200 it would leave 110 and wrongly go back.
        strip.dragUpdate(-90);
        strip.dragEnd(0);
        QCOMPARE(backs, 0); // 50 after the left drag
        strip.dragStart();
        strip.dragUpdate(54);
        strip.dragEnd(0);
        strip.dragStart();
        strip.dragUpdate(10);
        // A fast release goes back after 10 px only; the argument is the speed at which the finger
        // lets go.
        strip.dragEnd(600);
        // One from the drag of exactly 54 and one from the fast release.
        QCOMPARE(backs, 2);
    }

    void gridColumns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("columns");
        // The desktop rows fit one column for each 190 px, held between 3 and 6: 569 gives 2 and
        // is raised, 1140 gives exactly 6, 1400 gives 7 and is held.
        QTest::newRow("desktop 569 raised to 3") << 569.0 << true << 3;
        QTest::newRow("desktop 570") << 570.0 << true << 3;
        QTest::newRow("desktop 1140") << 1140.0 << true << 6;
        QTest::newRow("desktop 1400 held") << 1400.0 << true << 6;
        // The narrow rows fit one column for each 150 px, held between 2 and 6: 299 gives 1 and is
        // raised, 450 gives 3.
        QTest::newRow("narrow 299 raised to 2") << 299.0 << false << 2;
        QTest::newRow("narrow 450") << 450.0 << false << 3;
        QTest::newRow("narrow 1000 held") << 1000.0 << false << 6;
    }
    void gridColumns()
    {
        QFETCH(double, width);
        QFETCH(bool, desktop);
        QFETCH(int, columns);
        QCOMPARE(hs::homeGridColumns(width, desktop), columns);
    }

    void tileColumns()
    {
        QCOMPARE(hs::catalogTileColumns(760, true), 4);
        // Four tiles leave three gaps of 10 px: (760 - 30) / 4 = 182.5. The width stays
        // fractional, so the tiles fill the row exactly.
        QCOMPARE(hs::catalogTileWidth(760, 4), 182.5);
        QCOMPARE(hs::catalogTileColumns(500, true), 3);
        QCOMPARE(hs::catalogTileColumns(300, false), 2);
        // Two tiles and one gap: (300 - 10) / 2 = 145.
        QCOMPARE(hs::catalogTileWidth(300, 2), 145.0);
        QCOMPARE(hs::catalogTileColumns(600, false), 3);
    }

    void badges()
    {
        QCOMPARE(count_badge::text(99), QStringLiteral("99"));
        // The first number that no longer fits two digits, so the badge stops growing here.
        QCOMPARE(count_badge::text(100), QStringLiteral("99+"));
    }

    void primaryTask_data()
    {
        QTest::addColumn<QList<DownloadTask>>("downloads");
        QTest::addColumn<QString>("shown");
        using D = DownloadStatus;
        // An empty name in the second column means that no task is to be shown.
        QTest::newRow("queued only: nothing") << QList<DownloadTask>{task("client", D::queued)} << "";
        QTest::newRow("update waits behind the client")
            << QList<DownloadTask>{task("launcher-update", D::downloading), task("client", D::downloading)} << "client";
        // The client is complete and so no longer in flight; only then does the launcher's update
        // get its turn.
        QTest::newRow("update alone is shown")
            << QList<DownloadTask>{task("launcher-update", D::downloading), task("client", D::complete)}
            << "launcher-update";
        // Neither of these is the launcher's update, so the first in the list wins.
        QTest::newRow("session order otherwise")
            << QList<DownloadTask>{task("java", D::downloading), task("client", D::downloading)} << "java";
    }
    void primaryTask()
    {
        QFETCH(QList<DownloadTask>, downloads);
        QFETCH(QString, shown);
        const std::optional<DownloadTask> primary = hs::primaryDownloadTask(downloads);
        // No task becomes an empty id, which matches the empty names in the table.
        QCOMPARE(primary ? primary->id() : QString(), shown);
    }

    void percent()
    {
        QCOMPARE(hs::downloadPercent(0.004), 0);
        // Half a percent rounds up, so 0.005 already reads 1 while 0.004 still reads 0.
        QCOMPARE(hs::downloadPercent(0.005), 1);
        QCOMPARE(hs::downloadPercent(1.2), 100);
        QCOMPARE(hs::downloadPercent(-0.3), 0);
        // Comparisons with NaN are false and converting it to an integer is undefined in C++, so
        // limiting the value to 0..1 is not enough: it needs a case of its own.
        QCOMPARE(hs::downloadPercent(qQNaN()), 0);
    }

    void categoryAssetOnlyForPlainIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("named");
        QTest::newRow("letters, digits, _ and -") << "Racing_2-x" << true;
        // The longest id accepted; the next row is one character longer and is refused.
        QTest::newRow("64 characters") << QString(64, u'a') << true;
        QTest::newRow("65 characters") << QString(65, u'a') << false;
        QTest::newRow("empty") << "" << false;
        // The id becomes part of a file path, so dots and slashes must not be able to lead out of
        // the icons' folder.
        QTest::newRow("climbs out") << "../../secret" << false;
        QTest::newRow("a slash") << "a/b" << false;
        QTest::newRow("a space") << "a b" << false;
        // Letters in the sense of Unicode are refused as well: only the ASCII ones count.
        QTest::newRow("non-ASCII letter") << "гонки" << false;
    }
    void categoryAssetOnlyForPlainIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, named);
        // A refused id gives an empty optional, not an empty path, so a caller cannot mistake it
        // for a file.
        const std::optional<QString> path = hs::categoryIconAssetPath(id);
        QCOMPARE(path.has_value(), named);
        if (named)
            QVERIFY(path->endsWith(QStringLiteral("/gameCategories/") + id + QStringLiteral(".png")));
    }

    void downloadOverlayShowsThePrimaryTask()
    {
        SessionFixture fixture;
        SessionController &session = fixture.start(false);
        QWidget host;
        host.resize(1000, 700);
        DownloadOverlay overlay(session, &host);
        LauncherGamePtr opened;
        overlay.setOptions(true, false, 0, [&](LauncherGamePtr game) { opened = std::move(game); });
        host.show();
        using D = DownloadStatus;
        const auto text = [&](const char *key) { return overlay.findChild<QLabel *>(key)->text(); };
        // The same button stays for every task and is shown or hidden, so one lookup serves the
        // whole test.
        auto *cancel = overlay.findChild<QPushButton *>("bottom_downloads_cancel_button");

        // The launcher's update waits behind the client; 12.5 % shows as 13 %.
        overlay.refreshFrom(
            {{DownloadTask({.id = "launcher-update", .title = "Update", .status = D::downloading, .progress = 0.9}),
              DownloadTask(
                  {.id = "client-velmoro", .title = "Game client", .status = D::downloading, .progress = 0.125})}});
        QVERIFY(overlay.isVisible());
        QCOMPARE(overlay.shownTaskId(), QStringLiteral("client-velmoro"));
        QCOMPARE(text("bottom_downloads_percent"), QStringLiteral("13%"));
        // The line is cut to the width it has once laid out: here all of it fits.
        auto *item = overlay.findChild<QLabel *>("bottom_downloads_item");
        QVERIFY(item->toolTip().endsWith(QStringLiteral(": Game client")));
        // Until the layout has run the text may still be cut, so the full line is awaited. The
        // tooltip always holds it whole.
        QTRY_COMPARE(item->text(), item->toolTip());
        QVERIFY(cancel->isVisible());
        // The bar counts in thousandths, finer than the label: 0.125 is 125 here and 13% there.
        QCOMPARE(overlay.findChild<QProgressBar *>("bottom_downloads_progress")->value(), 125);

        // A progress that is not a number shows 0 %; the update alone has no Cancel.
        overlay.refreshFrom({{DownloadTask(
            {.id = "launcher-update", .title = "Update", .status = D::downloading, .progress = qQNaN()})}});
        QCOMPARE(overlay.shownTaskId(), QStringLiteral("launcher-update"));
        QCOMPARE(text("bottom_downloads_percent"), QStringLiteral("0%"));
        QCOMPARE(overlay.findChild<QProgressBar *>("bottom_downloads_progress")->value(), 0);
        QVERIFY(!cancel->isVisible());

        // Nothing in flight, nothing running: the layer is gone.
        overlay.refreshFrom({{DownloadTask({.id = "client-velmoro", .status = D::complete, .progress = 1})}});
        // A finished download does not keep the layer up, although it is still in the list.
        QVERIFY(!overlay.isVisible());

        // The running game: with a pid, the action and the pid; without, the page link; a tap opens the game.
        const AppStrings strings = session.strings();
        LauncherGamePtr game = demoGame("g7");
        overlay.refreshFrom({{}, game, 4242});
        QVERIFY(overlay.findChild<QWidget *>("bottom_running_game_overlay")->isVisible());
        QVERIFY(!overlay.findChild<QWidget *>("bottom_downloads_overlay")->isVisible());
        QCOMPARE(text("bottom_running_game_title"), strings.runningGameBannerTitle(QStringLiteral("Game g7")));
        QCOMPARE(text("bottom_running_game_action"), strings.runningGameBannerAction() + QStringLiteral(" · PID 4242"));
        overlay.refreshFrom({{}, game, std::nullopt});
        // The texts are given in the order Ukrainian, Russian, English; the session's language
        // decides which is expected.
        QCOMPARE(text("bottom_running_game_action"),
                 strings.pick(QStringLiteral("Відкрити сторінку гри"), QStringLiteral("Открыть страницу игры"),
                              QStringLiteral("Open game page")));
        auto *running = overlay.findChild<QWidget *>("bottom_running_game_overlay");
        QTest::mouseClick(running, Qt::LeftButton, {}, running->rect().center());
        // Compares pointers: the callback gets the very object handed to the overlay, not one
        // built again from its id.
        QCOMPARE(opened, game);

        // The messenger window has no running-game panel.
        overlay.setOptions(true, false, 0, {});
        overlay.refreshFrom({{}, game, 4242});
        QVERIFY(!overlay.isVisible());
    }

    // The layer keeps its margins to the pixel: 28 at the sides when wide, 16
    // when narrow, 18 above the bottom edge, 74 above it over the bottom menu.
    void overlayKeepsItsMargins_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("bottomMenu");
        QTest::addColumn<int>("leftInset");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("bottom");
        QTest::newRow("wide") << true << false << 0 << 28 << 18;
        // With the inset the layer starts at 260 + 28 = 288, while the right margin stays 28,
        // which leaves 684 of the host's 1000 px.
        QTest::newRow("wide beside a 260 px sidebar") << true << false << 260 << 28 << 18;
        QTest::newRow("narrow over the bottom menu") << false << true << 0 << 16 << 74;
        QTest::newRow("narrow, no menu") << false << false << 0 << 16 << 18;
    }
    void overlayKeepsItsMargins()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, bottomMenu);
        QFETCH(int, leftInset);
        QFETCH(int, side);
        QFETCH(int, bottom);
        SessionFixture fixture;
        SessionController &session = fixture.start(false);
        QWidget host;
        host.resize(1000, 700);
        DownloadOverlay overlay(session, &host);
        overlay.setOptions(desktop, bottomMenu, leftInset, [](LauncherGamePtr) {});
        host.show();
        showDownloadAndRunningGame(overlay);
        QVERIFY(overlay.isVisible());
        const QRect shown = overlay.geometry();
        QCOMPARE(shown.x(), leftInset + side);
        // Worked out from x and width, because QRect::right() lies one pixel further left and
        // would make the margin look 29.
        QCOMPARE(host.width() - (shown.x() + shown.width()), side);
        QCOMPARE(host.height() - (shown.y() + shown.height()), bottom);
    }

    // Both panels are frosted glass: sharp black and white lines of the page
    // behind them blur into an even grey under the tint, so no text shows through.
    void overlayPanelsBlurThePage()
    {
        SessionFixture fixture;
        SessionController &session = fixture.start(false);
        QWidget host;
        host.resize(900, 600);
        // Made before the overlay, so it lies beneath it: later children of one parent are stacked
        // on top.
        StripedPage page(&host);
        page.setGeometry(host.rect());
        DownloadOverlay overlay(session, &host);
        overlay.setOptions(true, false, 0, [](LauncherGamePtr) {});
        // Names the widget whose picture the panels blur behind them.
        overlay.setBackdropSource(&page);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        showDownloadAndRunningGame(overlay);
        for (const char *key : {"bottom_downloads_overlay", "bottom_running_game_overlay"}) {
            auto *card = overlay.findChild<QWidget *>(key);
            QVERIFY(card->isVisible());
            // The card's left padding, clear of its content, across several of the page's lines, as the window shows
            // it.
            const QImage shot = host.grab(QRect(card->mapTo(&host, QPoint(0, 0)), card->size())).toImage();
            const double ratio = shot.devicePixelRatio();
            // Each starts at the opposite end of the range, so the first sample sets both.
            int darkest = 255, lightest = 0;
            // 17 rows cover more than two of the page's 6 px periods, so both black and white
            // lines lie behind the samples wherever the card stands.
            for (int y = card->height() / 2 - 8; y <= card->height() / 2 + 8; ++y) {
                const int grey = qGray(shot.pixel(QPoint(7, y) * ratio));
                darkest = std::min(darkest, grey);
                lightest = std::max(lightest, grey);
            }
            // Lines showing through sharply would spread the greys widely. Up to 4 levels are
            // allowed for what the blur leaves.
            QVERIFY2(lightest - darkest <= 4,
                     qPrintable(QStringLiteral("%1: %2..%3").arg(key).arg(darkest).arg(lightest)));
        }
    }

    void edgeStripPassesTapsThrough()
    {
        QWidget host;
        host.resize(400, 400);
        auto *below = new QPushButton(QStringLiteral("under"), &host);
        below->setGeometry(0, 100, 200, 60);
        int backs = 0;
        auto *strip = new ShellEdgeBackStrip([&] { ++backs; }, &host);
        // The strip covers the left 24 px of the button, which spans y 100 to 160. The clicks at x
        // 10 therefore land on the strip and not on the button itself.
        strip->setGeometry(0, 0, 24, 400);
        strip->raise();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy clicked(below, &QPushButton::clicked);

        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(10, 120));
        // Exactly one click: the tap is passed on once, and it does not count as a swipe.
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(backs, 0);
        // Over nothing a tap is simply dropped.
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(10, 300));
        QCOMPARE(clicked.size(), 1);

        // A swipe goes back and clicks nothing.
        QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(5, 120));
        // Seven moves of 10 px carry the drag from 5 to 75. These 70 px are past the limit of 54,
        // so the release goes back.
        for (int x = 15; x <= 75; x += 10)
            QTest::mouseMove(strip, QPoint(x, 120));
        QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(75, 120));
        QCOMPARE(backs, 1);
        // Still the one click from before: the swipe began over the button and must not press it.
        QCOMPARE(clicked.size(), 1);
    }

    void userTileShowsTheAvatar()
    {
        velmoro::testing::FakeBackend backend;
        backend.start();
        backend.route("GET", "/me.png", velmoro::testing::FakeReply::bytes(solidPng(QColor(0, 200, 0))));
        NetworkImageCache images;
        DesktopUserTile tile;
        tile.resize(240, 64);
        tile.setImageCache(&images);
        // x is 33: 12 px to the avatar's edge and 21 more to its middle. y is half the tile's
        // height of 64.
        const QPoint avatarCentre(12 + 21, 32);
        tile.setUser(QStringLiteral("Nova"), QStringLiteral("@nova"), backend.baseUrl().toString() + "/me.png");
        tile.show();
        // The picture comes over the network, so its colour is awaited.
        QTRY_COMPARE(pixelAt(&tile, avatarCentre), QColor(0, 200, 0));
        // Without an address: the initial on the drawn disc, not the old picture.
        tile.setUser(QStringLiteral("Nova"), QStringLiteral("@nova"));
        // 15 px left of the centre is still on the disc but clear of the letter, so this reads the
        // disc's own fill.
        QVERIFY(pixelAt(&tile, avatarCentre + QPoint(-15, 0)) != QColor(0, 200, 0));
        // Counts the pixels around the centre, 17 by 17, that differ from the fill read beside the
        // letter. Zero means that the disc is plain there.
        const auto letterInk = [&tile, avatarCentre] {
            const QImage shot = tile.grab().toImage();
            const QColor fill = shot.pixelColor((avatarCentre + QPoint(-15, 0)) * tile.devicePixelRatioF());
            int ink = 0;
            for (int y = -8; y <= 8; ++y)
                for (int x = -8; x <= 8; ++x)
                    ink += shot.pixelColor((avatarCentre + QPoint(x, y)) * tile.devicePixelRatioF()) != fill;
            return ink;
        };
        QVERIFY(letterInk() > 0);
        // A blank name leaves the disc plain: the "?" is the lists' rule, not this tile's.
        tile.setUser(QStringLiteral(" "), QStringLiteral("@nova"));
        QCOMPARE(letterInk(), 0);
    }

    void categoryTileShowsTheServerPicture()
    {
        using Json = nlohmann::ordered_json;
        ShellHarness h;
        SessionFixture &f = h.fixture;
        // The address has to point at the fake backend, whose port is known only once it is
        // running.
        const std::string picture = f.backend.baseUrl().toString().toStdString() + "/cat.png";
        f.backend.route("GET", "/cat.png", velmoro::testing::FakeReply::bytes(solidPng(QColor(0, 0, 220))));
        const Json pictured{{"id", "racing"}, {"name", "Racing"}, {"imageUrl", picture}};
        // Both ways to a picture are closed for this one: its address is not a web address, and
        // its id cannot name a bundled icon.
        const Json odd{{"id", "../odd"}, {"name", "Odd"}, {"imageUrl", "ftp://example.com/x.png"}};
        f.backend.route("GET", "/games",
                        velmoro::testing::FakeReply::json(
                            {{"games", Json::array({{{"id", "g1"}, {"title", "Sky"}, {"categories", {pictured}}},
                                                    {{"id", "g2"}, {"title", "Moss"}, {"categories", {odd}}}})},
                             {"categories", Json::array({pictured, odd})}}));
        QObject::connect(f.session.get(), &SessionController::changed, h.shell.get(), &HomeShell::refresh);
        f.signIn();
        // The session's change signal, connected above, brings the loaded categories to the shell,
        // so the catalogue has tiles when it is opened.
        velmoro::testing::awaitTask(f.session->refreshGames(true));
        h.shell->openSection(S::catalog);
        auto *tile = h.page()->findChild<QWidget *>("catalog_category_racing");
        QVERIFY(tile);
        // Before the layout runs the width is not final, and the point worked out from it would
        // miss the icon.
        QTRY_VERIFY(tile->width() > 60);
        // The icon sits in the lower right corner: 12 px of margin and 22 to its middle, so 34 px
        // in from both edges.
        const QPoint iconCentre(tile->width() - 12 - 22, tile->height() - 12 - 22);
        QTRY_COMPARE(pixelAt(tile, iconCentre), QColor(0, 0, 220));
        // A refused address falls back to the drawn icon without asking the network.
        auto *oddTile = h.page()->findChild<QWidget *>("catalog_category_../odd");
        QVERIFY(oddTile);
        QVERIFY(pixelAt(oddTile, iconCentre) != QColor(0, 0, 220));
    }

    // The narrow app settings page leaves by its back arrow, and goes when
    // the window widens (it has no place in the wide form).
    void appSettingsPageLeavesByBackAndByWidening()
    {
        ShellHarness h({}, QSize(700, 760));
        h.fixture.signIn();
        h.shell->openSection(S::settings);
        // Presses the entry and waits for the page to appear. If it never does, the returned
        // pointer is null and the check after the call fails. As a QPointer it also tells when the
        // page is gone.
        const auto open = [&] {
            h.page()->findChild<QAbstractButton *>("profile_entry_app_settings")->click();
            QWidget *page = nullptr;
            (void)QTest::qWaitFor([&] { return (page = h.shell->findChild<MobileAppSettingsPage *>()); });
            return QPointer<QWidget>(page);
        };
        QPointer<QWidget> settings = open();
        QVERIFY(settings);
        settings->findChild<QAbstractButton *>("mobile_app_settings_back")->click();
        QTRY_VERIFY(!settings);

        settings = open();
        QVERIFY(settings);
        // Crosses the breakpoint of 900 with the page open. The page closes by itself, and the
        // section it was opened from stays.
        h.shell->resize(1200, 760);
        QTRY_VERIFY(!settings);
        QCOMPARE(h.page()->objectName(), QStringLiteral("profile_page"));
    }

    // A game card opened by a click moves the focus in code (to the game page):
    // a mouse-only player sees no ring until a real Tab.
    void noRingAfterAClickOnAGameCard()
    {
        using Json = nlohmann::ordered_json;
        ShellHarness h;
        SessionFixture &f = h.fixture;
        f.backend.route(
            "GET", "/games",
            velmoro::testing::FakeReply::json({{"games", Json::array({{{"id", "g1"}, {"title", "Sky"}}})}}));
        QObject::connect(f.session.get(), &SessionController::changed, h.shell.get(), &HomeShell::refresh);
        f.signIn();
        theme::applyLauncherTheme(h.shell.get());
        h.shell->activateWindow();
        // Keyboard focus, and so the ring, needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(h.shell.get()));
        QTRY_VERIFY(h.shell->findChild<GameCard *>("game_card_g1"));
        velmoro::testing::tabOnce(h.shell.get()); // keyboard mode first: the click must end it
        auto *card = h.shell->findChild<GameCard *>("game_card_g1");
        // Focus given in code, as the shell does when it opens the game page.
        card->setFocus();
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_VERIFY(h.shell->selectedGame());
        QVERIFY(QApplication::focusWidget());
        // Something has the focus, yet no ring is aimed at it: the ring depends on how the focus
        // came, not only on where it is.
        QVERIFY(!theme::focusRingTarget());
        QWidget *focused = velmoro::testing::tabOnce(h.shell.get());
        QTRY_VERIFY(theme::focusRingShown(focused));
    }

    // Tab walks the signed-in window: every sidebar row and game card takes
    // the focus with the ring drawn over it, and Enter or Space acts on it.
    void keyboardReachesRowsAndCards_data()
    {
        // Held as a plain int and turned back into a Qt::Key where it is used.
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void keyboardReachesRowsAndCards()
    {
        QFETCH(int, key);
        using Json = nlohmann::ordered_json;
        ShellHarness h;
        SessionFixture &f = h.fixture;
        f.backend.route(
            "GET", "/games",
            velmoro::testing::FakeReply::json(
                {{"games", Json::array({{{"id", "g1"}, {"title", "Sky"}}, {{"id", "g2"}, {"title", "Moss"}}})}}));
        QObject::connect(f.session.get(), &SessionController::changed, h.shell.get(), &HomeShell::refresh);
        f.signIn();
        theme::applyLauncherTheme(h.shell.get());
        h.shell->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.shell.get()));
        QTRY_VERIFY(h.shell->findChild<GameCard *>("game_card_g2"));
        QTest::mouseClick(h.shell.get(), Qt::LeftButton, {}, QPoint(-5, -5)); // whatever came before: mouse mode
        QVERIFY(!theme::focusRingTarget());

        QStringList expected{"game_card_g1", "game_card_g2", "desktop_balance_tile", "desktop_top_up_button"};
        // Pictures of the controls without focus, taken in mouse mode before the first Tab. Taken
        // later they might already contain the focused look.
        QHash<QString, QImage> plain;
        // Only visible rows and cards are expected, so the hidden bars of the narrow layout do not
        // count.
        for (QWidget *control : h.shell->findChildren<QWidget *>()) {
            if (control->isVisible() && (qobject_cast<ShellNavItem *>(control) || qobject_cast<GameCard *>(control)))
                expected.append(control->objectName());
        }
        // The two cards are named by hand and found again by the loop. Left in twice, the list
        // would be longer than the set of names that can be reached, and the walk below would run
        // to its limit of 60.
        expected.removeDuplicates();
        for (const QString &key : expected)
            plain.insert(key, h.shell->findChild<QWidget *>(key)->grab().toImage());
        // Guards against an empty search: without sidebar rows in the list the walk would pass and
        // prove little.
        QVERIFY(expected.contains("desktop_nav_catalog"));
        QStringList reached;
        for (int i = 0; i < 60 && reached.size() < expected.size(); ++i) {
            QWidget *focused = velmoro::testing::tabOnce(h.shell.get());
            QVERIFY(focused);
            // Controls outside the list may take the focus too, and Tab may come round again; both
            // are passed over.
            if (!expected.contains(focused->objectName()) || reached.contains(focused->objectName()))
                continue;
            reached.append(focused->objectName());
            QVERIFY2(theme::focusRingShown(focused), qPrintable(focused->objectName()));
            // The control's own picture has to differ from the one without focus, besides the ring
            // being reported as shown.
            QVERIFY2(focused->grab().toImage() != plain.value(focused->objectName()),
                     qPrintable(focused->objectName()));
        }
        // Compared as sets, so every expected control has to be reached but the order of the walk
        // is left open.
        QCOMPARE(QSet<QString>(reached.begin(), reached.end()), QSet<QString>(expected.begin(), expected.end()));

        // A mouse press hides the ring until the next keyboard move.
        auto *card = h.shell->findChild<GameCard *>("game_card_g1");
        // Five pixels outside the card's corner: the press ends keyboard mode without opening the
        // game.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(-5, -5));
        QVERIFY(!theme::focusRingTarget());

        auto *catalog = h.shell->findChild<ShellNavItem *>("desktop_nav_catalog");
        // The Tab reason makes this count as a keyboard move, though it is set in code.
        catalog->setFocus(Qt::TabFocusReason);
        QTest::keyClick(catalog, Qt::Key(key));
        QCOMPARE(h.shell->section(), S::catalog);
        QTRY_VERIFY(h.shell->findChild<GameCard *>("game_card_g1"));
        // Looked up again, because the earlier pointer belongs to the card on the home page and
        // the catalogue has its own.
        card = h.shell->findChild<GameCard *>("game_card_g1");
        QVERIFY(velmoro::testing::tabTo(card, h.shell.get(), 60));
        QVERIFY(theme::focusRingShown(card));
        QTest::keyClick(card, Qt::Key(key));
        QVERIFY(h.shell->selectedGame());
        QCOMPARE(h.shell->selectedGame()->id(), QStringLiteral("g1"));
    }
};

// Provides the main function with a QApplication, which widgets need. The class with Q_OBJECT is
// declared in a source file, so its generated code has to be included after it.
QTEST_MAIN(HomeShellTest)
#include "test_home_shell.moc"
