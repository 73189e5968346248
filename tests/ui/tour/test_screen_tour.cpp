// The screen tour: every screen with demo data, in the window frame, at the
// two sizes the launcher is judged at, written to build/screens/<key>-<size>.png.
// A new screen is one line in tourScreens().
#include "await_task.h"
#include "session_fixture.h"
#include "ui/app/velmoro_app.h"
#include "ui/pages/game_page.h"
#include "ui/screens/login_screen.h"
#include "ui/screens/register_screen.h"
#include "ui/screens/welcome_screen.h"
#include "ui/shell/home_shell.h"
#include "ui/shell/shell_frame.h"
#include "ui/messenger/messenger_dialog_list.h"
#include "ui/messenger/messenger_page.h"
#include "ui/widgets/launcher_window_frame.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace velmoro;
using velmoro::testing::FakeReply;
using velmoro::testing::SessionFixture;

namespace {

// A signed-out session over the fake backend with a saved login, like a returning player's.
class TourContext {
public:
    TourContext()
    {
        m_fixture.backend.route("POST", "/login/launcherPC",
                                FakeReply::json({{"type", "error"}, {"message", "Service is on a break."}}, 503));
        m_fixture.start(false);
        velmoro::testing::awaitTask(m_fixture.credentials->save({.login = "ann_velmoro", .password = "demo-pass"}));
        velmoro::testing::awaitTask(m_fixture.session->restoreSavedCredentials(false));
    }
    SessionController &session() { return *m_fixture.session; }
    // Signs a demo player in over a small catalogue, for the signed-in screens.
    SessionController &signedInWithGames()
    {
        using Json = nlohmann::ordered_json;
        m_fixture.backend.route("POST", "/login/launcherPC",
                                FakeReply::json({{"type", "success"}, {"userId", "7"}, {"token", "tour-token"},
                                                 {"login", "ann_velmoro"}}));
        const Json racing{{"id", "racing"}, {"name", "Racing"}};
        const Json puzzles{{"id", "puzzle"}, {"name", "Puzzles"}};
        const Json build{{"id", "build"}, {"name", "Building"}};
        Json games = Json::array();
        const char *titles[] = {"Sky Drift", "Block Town", "Turbo Blocks", "Lantern Isles", "Moss Keep",
                                "Crystal Run", "Harbour Lights", "Pixel Forge"};
        for (int i = 0; i < 8; ++i) {
            Json categories = Json::array({i % 2 ? puzzles : racing});
            if (i % 3 == 0)
                categories.push_back(build);
            games.push_back({{"id", "g" + std::to_string(i + 1)}, {"title", titles[i]},
                             {"onlinePlayers", 12 * i + 3}, {"favorites", 40 + 7 * i},
                             {"categories", categories}});
        }
        m_fixture.backend.route("GET", "/games",
                                FakeReply::json({{"games", games}, {"categories", Json::array({racing, puzzles, build})}}));
        velmoro::testing::awaitTask(m_fixture.session->signIn("ann_velmoro", "demo-pass"));
        QTest::qWait(100);
        return *m_fixture.session;
    }
    HomeShell *shell(LauncherSection section)
    {
        SessionController &signedIn = signedInWithGames();
        auto *home = new HomeShell(signedIn, {});
        QObject::connect(&signedIn, &SessionController::changed, home, &HomeShell::refresh);
        home->openSection(section);
        return home;
    }
    // The messenger section with a few dialogs and a chat; `shown` opens the first dialog.
    HomeShell *messengerShell()
    {
        using Json = nlohmann::ordered_json;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto message = [now](const char *id, qint64 minutesAgo, const char *text, const char *userId) {
            return Json{{"id", id}, {"dialogId", 11}, {"mills", now - minutesAgo * 60000}, {"text", text},
                        {"userId", userId}, {"fromLogin", std::string(userId) == "7" ? "ann_velmoro" : "mira_stone"}};
        };
        const Json messages = Json::array(
            {message("t1", 1500, "Did you see the new airship docks in Sky Isles?", "8"),
             message("t2", 1497, "Not yet! Are they open for everyone?", "7"),
             message("t3", 42, "Yes, since this morning. I built a tiny harbour next to them", "8"),
             message("t4", 41, "Want to fly over tonight?", "8"),
             message("t5", 12, "\u21A9 @mira_stone: Want to fly over tonight?\nSure, after dinner. Save me a spot!", "7"),
             message("t6", 3, "Deal. I will ping you when the server is up <3", "8")});
        const Json dialogs = Json::array(
            {{{"id", 11}, {"title", "mira_stone"}, {"unread", 0}, {"lastMessageTime", now - 3 * 60000},
              {"lastMessage", "Deal. I will ping you when the server is up <3"}},
             {{"id", 12}, {"title", "Harbour builders"}, {"unread", 3}, {"lastMessageTime", now - 30 * 60000},
              {"lastMessage", "Who has spare lanterns?"}, {"isGroup", true}, {"memberCount", 5}},
             {{"id", 13}, {"title", "Velmoro support"}, {"unread", 1}, {"lastMessageTime", now - 26 * 3600000LL},
              {"lastMessage", "Welcome to Velmoro! Ask us anything."}, {"official", true}, {"verified", true}},
             {{"id", 14}, {"title", "timo"}, {"unread", 120}, {"lastMessageTime", now - 40 * 86400000LL},
              {"lastMessage", "gg! rematch tomorrow?"}}});
        m_fixture.backend.route("POST", "/messenger", [dialogs, messages](const velmoro::testing::FakeRequest &r) {
            const bool open = r.json().value("dialogId", Json(0)) == Json(11);
            return FakeReply::json(
                {{"dialogs", dialogs}, {"messages", open ? messages : Json::array()}, {"messagesHasMore", open}});
        });
        m_fixture.backend.route("POST", "/dialog/read", FakeReply::json(Json::object()));
        return shell(LauncherSection::messenger);
    }
    static void openFirstDialog(QWidget *screen)
    {
        auto *page = screen->findChild<MessengerPage *>();
        if (!page)
            return;
        (void)QTest::qWaitFor([&] { return page->dialogsPanel()->model()->rowCount() > 0; }, 2000);
        page->dialogsPanel()->activateRow(0);
    }
    static void click(QWidget *screen, const QString &key)
    {
        if (auto *button = screen->findChild<QPushButton *>(key))
            button->click();
    }

private:
    SessionFixture m_fixture;
};

struct TourScreen {
    QString key;
    std::function<QWidget *(TourContext &)> make;
    // Runs once the screen is shown: demo input, a pressed button.
    std::function<void(QWidget *, TourContext &)> shown = {};
};

// A well-filled game for the game page.
LauncherGamePtr tourDemoGame()
{
    LauncherGame::Fields fields;
    fields.id = "g-sky";
    fields.title = "Sky Isles";
    fields.version = "1.4";
    fields.onlinePlayers = 128;
    fields.favorites = 2410;
    fields.visits = 58210;
    fields.smallDescription = "Floating islands, airships and a world that builds itself while you play.";
    fields.fullDescription = "Hop between floating islands, build bridges and airships, and trade with the "
                             "settlers of the upper winds. Every season adds new islands and quests.";
    fields.categories = {LauncherGameCategory({.id = "adv", .name = "Adventure"}),
                         LauncherGameCategory({.id = "build", .name = "Building"})};
    fields.mainVersion = LauncherGameVersion({.id = "55", .name = "1.4 Winds", .description = "New airship docks.",
                                              .status = 10, .date = QDateTime(QDate(2026, 11, 2), QTime(10, 0)),
                                              .coreVersion = "1.4.0"});
    fields.firstPublishDate = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    fields.creatorInfo = LauncherGameCreator({.id = "7", .login = "ann_velmoro", .realName = "Ann V."});
    fields.servers = {{"s-1", LauncherGameServer({.id = "1", .onlinePlayers = 42, .slotCount = 64,
                                                 .host = "play.velmoro.test", .port = 25565})}};
    return std::make_shared<const LauncherGame>(std::move(fields));
}

const QList<TourScreen> &tourScreens()
{
    static const QList<TourScreen> screens{
        {"auth_bootstrap_loader", [](TourContext &c) { return new AuthBootstrapScreen(c.session()); }},
        {"auth_connection_error_screen", [](TourContext &c) { return new AuthConnectionErrorScreen(c.session()); }},
        {"welcome_screen", [](TourContext &c) { return new WelcomeScreen(c.session(), {}, {}); }},
        {"first_time_story", [](TourContext &c) { return new WelcomeScreen(c.session(), {}, {}); },
         [](QWidget *s, TourContext &) { TourContext::click(s, "welcome_first_time_button"); }},
        {"login_screen", [](TourContext &c) { return new LoginScreen(c.session(), [] {}); },
         [](QWidget *s, TourContext &) { TourContext::click(s, "login_submit_button"); }},
        {"game_detail_page", [](TourContext &c) { return new GamePage(c.session(), tourDemoGame()); }},
        {"register_screen", [](TourContext &c) { return new RegisterScreen(c.session(), [] {}, {}); },
         [](QWidget *s, TourContext &) { TourContext::click(s, "register_submit_button"); }},
        {"home_games_page", [](TourContext &c) { return c.shell(LauncherSection::home); }},
        {"home_shell", [](TourContext &c) { return c.shell(LauncherSection::friends); },
         [](QWidget *s, TourContext &) {
             if (auto *bars = s->findChild<ShellSnackBars *>())
                 bars->enqueue("The game servers are busy. Try again in a minute.", true, 7000);
         }},
        {"messenger_page", [](TourContext &c) { return c.messengerShell(); },
         [](QWidget *s, TourContext &) { TourContext::openFirstDialog(s); }},
        {"messenger_dialog_search", [](TourContext &c) { return c.messengerShell(); }},
        {"catalog_page", [](TourContext &c) { return c.shell(LauncherSection::catalog); }},
        {"catalog_search_field", [](TourContext &c) { return c.shell(LauncherSection::catalog); },
         [](QWidget *s, TourContext &) {
             if (auto *tile = s->findChild<QAbstractButton *>("catalog_category_racing"))
                 tile->click();
             if (auto *field = s->findChild<QLineEdit *>("catalog_search_field"))
                 field->setText("sky");
         }},
    };
    return screens;
}

// Runs every finite animation to its end, so the picture shows the settled screen.
void finishAnimations(QWidget *window)
{
    for (int round = 0; round < 3; ++round) {
        for (QAbstractAnimation *animation : window->findChildren<QAbstractAnimation *>())
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() > 0)
                animation->setCurrentTime(animation->totalDuration());
        QCoreApplication::processEvents();
    }
}

} // namespace

class ScreenTourTest : public QObject {
    Q_OBJECT
private slots:
    void tour_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("size");
        for (int i = 0; i < tourScreens().size(); ++i)
            for (const QSize size : {QSize(1440, 810), QSize(760, 700)})
                QTest::addRow("%s-%dx%d", qPrintable(tourScreens()[i].key), size.width(), size.height()) << i << size;
    }
    void tour()
    {
        QFETCH(int, index);
        QFETCH(QSize, size);
        const TourScreen &entry = tourScreens()[index];
        TourContext context;
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        auto *frame = new LauncherWindowFrame(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame);
        frame->setChild(entry.make(context));
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(60); // the saved data and first notifications
        if (entry.shown)
            entry.shown(frame->child(), context);
        QTest::qWait(200); // a sign-in against the fake backend answers
        finishAnimations(&window);

        const QString folder = QStringLiteral(VELMORO_SCREENS_DIR);
        QVERIFY(QDir().mkpath(folder));
        const QString file =
            QStringLiteral("%1/%2-%3x%4.png").arg(folder, entry.key).arg(size.width()).arg(size.height());
        const QImage picture = window.grab().toImage();
        QCOMPARE(picture.size() / picture.devicePixelRatio(), size);
        QVERIFY2(picture.save(file), qPrintable(file));
        QVERIFY(frame->child()->findChild<QWidget *>(entry.key) || frame->child()->objectName() == entry.key);
    }
};

QTEST_MAIN(ScreenTourTest)
#include "test_screen_tour.moc"
