// The signed-in window by keys alone, with real key events: a page opened by
// keys takes the focus, and a form change never leaves it on Log out.
#include "keyboard_walk.h"
#include "session_fixture.h"
#include "ui/app/home_composition.h"
#include "ui/screens/home/games_grid.h"
#include "ui/screens/home/home_shell.h"
#include "ui/screens/profile/app_settings_page.h"
#include "ui/theme/focus_moves.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace velmoro;
using velmoro::testing::SessionFixture;
using velmoro::theme::holdsFocus;

Q_DECLARE_METATYPE(velmoro::LauncherSection)

namespace {

struct KeyboardShell {
    SessionFixture fixture;
    std::unique_ptr<HomeShell> shell;

    explicit KeyboardShell(QSize size)
    {
        fixture.start(false);
        shell = std::make_unique<HomeShell>(*fixture.session, composeHomePages(), HomeShell::Options{});
        shell->resize(size);
        shell->show();
    }
    QWidget *page() const { return shell->currentPage(); }
    QString focusedKey() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(none)");
    }

    // Signed in, with one game in the catalogue when `withGame`, and the window active.
    bool signIn(bool withGame)
    {
        using Json = nlohmann::ordered_json;
        if (withGame)
            fixture.backend.route(
                "GET", "/games",
                velmoro::testing::FakeReply::json({{"games", Json::array({{{"id", "g1"}, {"title", "Sky"}}})}}));
        QObject::connect(fixture.session.get(), &SessionController::changed, shell.get(), &HomeShell::refresh);
        fixture.signIn();
        theme::applyLauncherTheme(shell.get());
        shell->activateWindow();
        return QTest::qWaitForWindowActive(shell.get());
    }
};

} // namespace

class ShellKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::installFocusRing(); }

    // A page opened by keys takes the focus: Enter on a game card leaves it on
    // the game page's first control, not on the sidebar's Home row.
    void aPageOpenedByKeysTakesTheFocus()
    {
        KeyboardShell h({1200, 760});
        QVERIFY(h.signIn(true));
        QTRY_VERIFY(h.shell->findChild<GameCard *>("game_card_g1"));
        auto *card = h.shell->findChild<GameCard *>("game_card_g1");
        QVERIFY(velmoro::testing::tabTo(card, h.shell.get(), 60));
        QTest::keyClick(card, Qt::Key_Return);
        QVERIFY(h.shell->selectedGame());
        QTRY_COMPARE(h.focusedKey(), QStringLiteral("game_back_link"));
        QVERIFY(h.page()->isAncestorOf(QApplication::focusWidget()));
        QTRY_VERIFY(theme::focusRingShown(QApplication::focusWidget()));
    }

    // At the narrow size Enter on Play starts the game and disables Play: the
    // focus waits on the game page (its scroll area, as the page has no other
    // control then), never on the bottom menu, so a second key acts on the
    // page and opens no other section. The wait holds across a change of
    // layout: when the launch is over the focus is back on Play.
    void playWaitsOnItsPage_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("widen");
        QTest::newRow("Enter again") << int(Qt::Key_Return) << false;
        QTest::newRow("Space") << int(Qt::Key_Space) << false;
        QTest::newRow("widened meanwhile") << int(Qt::Key_Return) << true;
    }
    void playWaitsOnItsPage()
    {
        QFETCH(int, key);
        QFETCH(bool, widen);
        KeyboardShell h({760, 700});
        bool released = false;
        velmoro::testing::FakeReply held = velmoro::testing::FakeReply::json(nlohmann::ordered_json::object(), 404);
        held.holdUntil = [&released] { return released; };
        h.fixture.backend.route("GET", "/v1/manifest/runtime/java17/windows/x64", held);
        QVERIFY(h.signIn(true));
        QTRY_VERIFY(h.shell->findChild<GameCard *>("game_card_g1"));
        auto *card = h.shell->findChild<GameCard *>("game_card_g1");
        QVERIFY(velmoro::testing::tabTo(card, h.shell.get(), 60));
        QTest::keyClick(card, Qt::Key_Return);
        QTRY_VERIFY(h.shell->selectedGame());
        const auto play = [&h] { return h.page()->findChild<QAbstractButton *>("mobile_game_play"); };
        QTRY_VERIFY(play() && play()->isVisible());
        QVERIFY(velmoro::testing::tabTo(play(), h.shell.get(), 60));
        QTest::keyClick(play(), Qt::Key_Return);
        QTRY_VERIFY(!play()->isEnabled());
        QWidget *page = h.page();
        const auto onPage = [&] { return holdsFocus(page) && !play()->hasFocus(); };
        QVERIFY2(onPage(), qPrintable(h.focusedKey()));
        if (widen) {
            h.shell->resize(1200, 760);
            QTRY_VERIFY(h.shell->isDesktopLayout());
            QTRY_VERIFY(h.page()->findChild<QWidget *>("game_back_link")->isVisible());
            QVERIFY2(onPage(), qPrintable(h.focusedKey()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY2(onPage(), qPrintable(h.focusedKey()));
        QCOMPARE(h.shell->section(), LauncherSection::home);
        QVERIFY(h.shell->selectedGame());
        released = true;
        QTRY_VERIFY_WITH_TIMEOUT(play()->isEnabled(), 10000);
        QTRY_COMPARE(QApplication::focusWidget(), play());
    }

    // Widening the window while App settings is open by keys closes the page
    // and leaves the focus on the settings entry of the wide form, never on
    // Log out below it, where Enter would sign out; the entry, below the fold
    // of the wide form, is scrolled into view and shows its ring.
    void wideningWithAppSettingsOpenKeepsTheFocusOffLogOut()
    {
        KeyboardShell h({700, 760});
        QVERIFY(h.signIn(false));
        h.shell->openSection(LauncherSection::settings);
        auto *entry = h.page()->findChild<QAbstractButton *>("profile_entry_app_settings");
        QVERIFY(velmoro::testing::tabTo(entry, h.shell.get(), 60));
        QTest::keyClick(entry, Qt::Key_Return);
        QPointer<MobileAppSettingsPage> settings;
        QTRY_VERIFY((settings = h.shell->findChild<MobileAppSettingsPage *>()));
        QTRY_VERIFY(settings->isAncestorOf(QApplication::focusWidget()));
        h.shell->resize(1200, 760);
        QTRY_VERIFY(!settings);
        QTRY_COMPARE(h.focusedKey(), QStringLiteral("profile_entry_game_settings"));
        QWidget *gameSettings = QApplication::focusWidget();
        QTRY_COMPARE(gameSettings->visibleRegion().boundingRect(), gameSettings->rect());
        QVERIFY(theme::focusRingShown(gameSettings));
        QVERIFY(h.fixture.session->user());
    }
    // By keys, a page's search field shows the ring round the box the
    // player sees, from outside, never over the typed text.
    void pageFieldsShowTheRingRoundTheirBox_data()
    {
        QTest::addColumn<LauncherSection>("section");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("box");
        QTest::newRow("catalog search") << LauncherSection::catalog << "catalog_search_field"
                                        << "catalog_search_box";
        QTest::newRow("friends search") << LauncherSection::friends << "friends_search_field"
                                        << "friends_search_box";
    }
    void pageFieldsShowTheRingRoundTheirBox()
    {
        QFETCH(LauncherSection, section);
        QFETCH(QString, field);
        QFETCH(QString, box);
        KeyboardShell h({1200, 760});
        QVERIFY(h.signIn(false));
        h.shell->openSection(section);
        QWidget *input = nullptr;
        QTRY_VERIFY((input = h.page()->findChild<QWidget *>(field)) && input->isVisible());
        QVERIFY(velmoro::testing::tabTo(input, h.shell.get(), 60));
        QTRY_VERIFY(theme::focusRingShown(input));
        QVERIFY(velmoro::testing::ringGoesRound(velmoro::testing::focusRingRect(h.shell.get()),
                                                h.page()->findChild<QWidget *>(box)));
    }
};

QTEST_MAIN(ShellKeyboardTest)
#include "test_shell_keyboard.moc"
