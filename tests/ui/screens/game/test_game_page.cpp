// The game page and its play flow over the fake backend: the Play button's
// states, the version dialog for testers, the world-type question leading to
// a second launch, favourites; and the choice rules behind the dialogs.
#include "await_task.h"
#include "desktop_fixtures.h"
#include "keyboard_walk.h"
#include "scroll_watch.h"
#include "signed_in_rig.h"
#include "wheel_events.h"

#include "core/models/launcher_game.h"
#include "core/models/launcher_game_creator.h"
#include "ui/screens/game/game_page.h"
#include "ui/screens/game/game_version_choice.h"
#include "ui/screens/game/game_version_dialog.h"
#include "ui/screens/game/world_type_dialog.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"

#include "velmoro_standin_client.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

namespace {

FakeReply delayedReply(FakeReply reply, int ms)
{
    reply.delayBeforeHeadersMs = ms;
    return reply;
}

LauncherGamePtr pageGame(const QString &id, const QString &role = {})
{
    LauncherGame::Fields fields;
    fields.id = id;
    fields.title = QStringLiteral("Sky Isles");
    fields.accessRole = role;
    return std::make_shared<const LauncherGame>(std::move(fields));
}

LauncherGameVersion pageVersion(const QString &name, std::optional<QString> id, std::optional<qint64> dateMs,
                                std::optional<int> status = 1, bool production = false,
                                std::optional<QString> core = std::nullopt)
{
    LauncherGameVersion::Fields fields;
    fields.name = name;
    fields.id = std::move(id);
    fields.status = status;
    if (dateMs)
        fields.date = QDateTime::fromMSecsSinceEpoch(*dateMs, Qt::UTC);
    fields.isProduction = production;
    fields.coreVersion = std::move(core);
    return LauncherGameVersion(std::move(fields));
}

QStringList namesOf(const QList<LauncherGameVersion> &versions)
{
    QStringList names;
    for (const LauncherGameVersion &version : versions)
        names << version.name();
    return names;
}

// A signed-in player over the fake backend with the page's routes.
struct PageRig : SignedInRig {
    PageRig()
    {
        f.backend.route("GET", "/games", FakeReply::json({{"game", {{"id", "g-sky"}, {"title", "Sky Isles"}}}}));
        f.backend.route("GET", "/games/favorite", FakeReply::json({{"isFavorite", false}}));
        signIn();
    }

    void serveVersions(const Json &versions, int delayMs = 0)
    {
        f.backend.route("GET", "/launcher/games/versions",
                        delayedReply(FakeReply::json({{"versions", versions}}), delayMs));
    }

    // The Java runtime (a script handing over to the system Java 17) and the stand-in client.
    void serveGameRoad()
    {
        const QByteArray script = "#!/bin/sh\nexec '" VELMORO_SYSTEM_JAVA "' \"$@\"\n";
        f.backend.route("GET", "/v1/manifest/runtime/java17/windows/x64",
                        FakeReply::json({{"metadata", {{"runtime", {{"executable", "bin/java"}}}}},
                                         {"files", serveFiles(f.backend, {{"bin/java.exe", script}})},
                                         {"total_size", script.size()}}));
        serveGameManifest(f.backend, "1.0",
                          serveFiles(f.backend, {{"Velmoro-client.jar", readFile(VELMORO_STANDIN_CLIENT_JAR)}}));
    }

    QList<Json> connectBodies() const
    {
        QList<Json> bodies;
        for (const FakeRequest &request : f.backend.requestsTo("/launcher/games/connect"))
            bodies.append(request.json());
        return bodies;
    }
};

QString jsText(const Json &value)
{
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

} // namespace

class GamePageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Long enough to count as a started game.
        qputenv("VELMORO_STANDIN_RUN_MS", "3500");
        qputenv("VELMORO_STANDIN_STDOUT", "");
        qputenv("VELMORO_STANDIN_STDERR", "");
        qputenv("VELMORO_STANDIN_EXIT", "0");
    }

    void versionChoices()
    {
        namespace choice = game_version_choice;
        // Only DEV builds: no production version, newest first.
        auto only = choice::choicesOf({{pageVersion("a", "1", 1000), pageVersion("b", "2", 2000)}, std::nullopt});
        QVERIFY(!only.production);
        QCOMPARE(namesOf(only.development), (QStringList{"b", "a"}));
        QVERIFY(!only.outdatedCore);

        // Two production versions (flagged, status 10): only the newer one is offered.
        auto two = choice::choicesOf(
            {{pageVersion("flagged", "1", 1000, 2, true), pageVersion("main", "2", 5000, 10)}, std::nullopt});
        QCOMPARE(two.production->name(), QStringLiteral("main"));
        QVERIFY(two.development.isEmpty());

        // Without dates the numeric ids order them; other ids count as 0; a date outranks small ids.
        auto undated = choice::choicesOf(
            {{pageVersion("three", "3", {}), pageVersion("x", "x7", {}), pageVersion("twelve", "12", {}),
              pageVersion("none", {}, {}), pageVersion("dated", "1", 100)},
             std::nullopt});
        QCOMPARE(namesOf(undated.sorted).mid(0, 3), (QStringList{"dated", "twelve", "three"}));

        // The outdated-core flag against the latest core.
        const auto outdated = [](std::optional<QString> core, std::optional<QString> latest) {
            return choice::choicesOf({{pageVersion("dev", "1", 1000, 1, false, core)}, latest}).outdatedCore;
        };
        QVERIFY(outdated(std::nullopt, QStringLiteral("1.4")));
        QVERIFY(outdated(QStringLiteral("1.3"), QStringLiteral("1.4")));
        QVERIFY(!outdated(QStringLiteral("1.2"), QStringLiteral("1.2.0")));
        QVERIFY(!outdated(QStringLiteral("1.0"), std::nullopt));

        QCOMPARE(choice::formatDate(QDateTime(QDate(2024, 3, 5), QTime(23, 30))), QStringLiteral("05.03.2024"));
    }

    void offeredWorldTypes_data()
    {
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("flat only") << QStringList{"flat"} << QStringList{"flat"};
        QTest::newRow("request order, once")
            << QStringList{"flat", "void", "default", "flat"} << QStringList{"flat", "default"};
        QTest::newRow("nothing known") << QStringList{"amplified"} << QStringList{"default", "flat"};
        QTest::newRow("empty") << QStringList{} << QStringList{"default", "flat"};
    }
    void offeredWorldTypes()
    {
        QFETCH(QStringList, allowed);
        QFETCH(QStringList, offered);
        QCOMPARE(game_version_choice::offeredWorldTypes(allowed), offered);
        QWidget host;
        auto *dialog = new WorldTypeDialog(AppStrings("en"), allowed, &host);
        QCOMPARE(dialog->selectedType(), offered.first());
        QVERIFY(dialog->findChild<QRadioButton *>("world_type_" + offered.first())->isChecked());
        dialog->holdUntilRead();
        dialog->reject();
        QVERIFY(!dialog->chosenType());
    }

    void versionDialogShowsSectionsAndWarning()
    {
        int opened = 0;
        QWidget host;
        // Styled, as every page of the launcher is: style sheets then paint the list's viewport.
        host.setStyleSheet(QStringLiteral("QLabel { color: black; }"));
        host.resize(800, 700);
        host.show();
        GameVersionDialog dialog(
            AppStrings("en"), game_version_choice::choicesOf({{pageVersion("dev-1", "41", 2000, 0)}, QString("1.4")}),
            [&opened] { ++opened; }, &host);
        dialog.holdUntilRead();
        dialog.present();
        QVERIFY(dialog.findChild<QWidget *>("outdated_game_core_warning"));
        const QList<QLabel *> message =
            dialog.findChild<QWidget *>("outdated_game_core_warning")->findChildren<QLabel *>();
        QVERIFY(std::any_of(message.begin(), message.end(), [](QLabel *label) {
            return label->text().contains(QStringLiteral("uses core —, while the current core is 1.4"));
        }));
        // The list lies on the card's surface, its first header clear of the list's top.
        auto *scroll = dialog.findChild<QWidget *>("game_version_scroll");
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage list = scroll->grab().toImage();
        const QPoint empty(scroll->width() / 2, scroll->height() - 3); // below the last card
        QCOMPARE(list.pixelColor(empty * list.devicePixelRatio()), QColor::fromRgba(theme::layerSurface));
        QCOMPARE(list.pixelColor(QPoint(scroll->width() / 2, 2) * list.devicePixelRatio()),
                 QColor::fromRgba(theme::layerSurface));
        QWidget *header = dialog.findChild<QWidget *>("game_version_list")
                              ->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)
                              .first();
        QVERIFY2(header->y() >= 8, qPrintable(QString::number(header->y())));
        dialog.findChild<QPushButton *>("open_developer_versions_button")->click();
        QCOMPARE(opened, 1);
        QVERIFY(!dialog.result()); // stays open
        QTest::mouseClick(dialog.findChild<QWidget *>("game_version_card_41"), Qt::LeftButton);
        QCOMPARE(dialog.chosenVersion()->name(), QStringLiteral("dev-1"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A tester without a mouse starts a game: Enter on Play opens the
    // versions, Tab reaches each card with the ring, and Enter or Space picks
    // one. Play is disabled meanwhile: the focus waits on the page, not out of
    // it (the sidebar before it), and is back on Play once the launch is over.
    void versionCardsWorkByKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void versionCardsWorkByKeys()
    {
        QFETCH(int, key);
        theme::installFocusRing();
        PageRig rig;
        rig.serveVersions(Json::array({{{"id", "55"}, {"version", "Main"}, {"status", 10}, {"date", 1000}},
                                       {{"id", "77"}, {"version", "Nightly"}, {"status", 0}, {"date", 9000}}}),
                          200);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->addWidget(new QPushButton("Home", &window)); // the sidebar, before the page
        auto *page = new GamePage(*rig.session, pageGame("g-sky", "tester"), nullptr, &window);
        row->addWidget(page, 1);
        window.resize(1000, 720);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The page's content is made anew when the game's details land: controls by their keys.
        const auto play = [page] { return page->findChild<QPushButton *>("mobile_game_play"); };
        QVERIFY(tabTo(play(), &window, 30));
        QTest::keyClick(play(), Qt::Key_Return);
        QVERIFY(!play()->isEnabled());
        const auto back = [page] { return page->findChild<QWidget *>("game_back_link"); };
        QCOMPARE(QApplication::focusWidget(), back());
        // The link has no padding: its ring goes round it, clear of the chevron and the last letter.
        QTRY_VERIFY(theme::focusRingShown(back()));
        QVERIFY(ringGoesRound(focusRingRect(&window), back()));

        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<GameVersionDialog *>(), 10000);
        auto *dialog = window.findChild<GameVersionDialog *>();
        QString chosen;
        connect(dialog, &QDialog::accepted, this, [&] { chosen = dialog->chosenVersion()->id().value_or(""); });
        for (const char *key : {"game_version_card_55", "game_version_card_77"}) {
            auto *card = dialog->findChild<QWidget *>(key);
            QVERIFY2(tabTo(card, &window), key);
            QTRY_VERIFY2(theme::focusRingShown(card), key);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(chosen, QStringLiteral("77"));
        // The launch ends at once here (no runtime served); Play has the focus again.
        QTRY_VERIFY_WITH_TIMEOUT(play()->isEnabled(), 10000);
        QCOMPARE(QApplication::focusWidget(), play());
    }

    // A player by the mouse clicks Play and, while the game starts, scrolls
    // the page down. The launch fails (no runtime) and Play is enabled
    // again: the focus is back on it, and the page stays where the player
    // scrolled it, in every frame painted.
    void aFailedLaunchLeavesThePageWhereThePlayerScrolledIt()
    {
        theme::installFocusRing();
        PageRig rig;
        bool answered = false;
        FakeReply missing = FakeReply::json(Json::object(), 404);
        missing.holdUntil = [&answered] { return answered; };
        rig.f.backend.route("GET", "/v1/manifest/runtime/java17/windows/x64", missing);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->addWidget(new QPushButton("Home", &window)); // the sidebar, before the page
        const LauncherGamePtr listed = pageGame("g-sky");
        auto *page = new GamePage(*rig.session, listed, nullptr, &window);
        row->addWidget(page, 1);
        window.resize(1000, 320); // low: the page scrolls Play out of view
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto play = [page] { return page->findChild<QPushButton *>("mobile_game_play"); };
        QTRY_VERIFY(page->shownGame() != listed); // the details landed, the content made anew
        QVERIFY(settle());
        auto *scroll = page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(scroll);
        QTest::mouseClick(play(), Qt::LeftButton);
        QTRY_VERIFY(!play()->isEnabled());
        turnWheel(scroll->viewport(), -10);
        QVERIFY(settle());
        const int place = scroll->verticalScrollBar()->value();
        QVERIFY(place > 0);
        ScrollWatch watch(scroll);
        answered = true;
        QTRY_VERIFY_WITH_TIMEOUT(play()->isEnabled(), 10000);
        QCOMPARE(QApplication::focusWidget(), play());
        QVERIFY(settle());
        QVERIFY2(watch.stayedAt(place), qPrintable(watch.describe()));
    }

    void playButtonStates_data()
    {
        QTest::addColumn<QString>("loading"); // whose version list is loading
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("spinning");
        QTest::newRow("idle") << QString() << true << false;
        QTest::newRow("this game's versions loading") << "g-sky" << false << true;
        QTest::newRow("another game loading") << "g-other" << false << false;
    }
    void playButtonStates()
    {
        QFETCH(QString, loading);
        QFETCH(bool, enabled);
        QFETCH(bool, spinning);
        PageRig rig;
        rig.serveVersions(Json::array(), 300);
        GamePage page(*rig.session, pageGame("g-sky", "owner"));
        std::optional<QCoro::Task<std::optional<GameVersionPickerData>>> load;
        if (!loading.isEmpty())
            load.emplace(rig.session->loadGameVersionPicker(pageGame(loading, "tester")));
        for (const char *key : {"mobile_game_play", "mobile_game_favorite", "mobile_game_manage", "mobile_game_edit"}) {
            auto *button = page.findChild<QPushButton *>(key);
            QVERIFY2(button, key);
            QCOMPARE(button->isEnabled(), enabled);
        }
        QCOMPARE(page.findChild<QPushButton *>("mobile_game_play")->property("spinning").toBool(), spinning);
        if (load)
            awaitTask(std::move(*load));
        QVERIFY(page.findChild<QPushButton *>("mobile_game_play")->isEnabled());
        QVERIFY(!page.findChild<QPushButton *>("mobile_game_play")->property("spinning").toBool());
    }

    void versionsOfferedOnlyToThoseWhoMaySelect()
    {
        PageRig rig;
        rig.serveVersions(Json::array());
        // A plain player: no version list, the launch goes straight on (and stops here at the missing runtime).
        GamePage plain(*rig.session, pageGame("g-sky"));
        awaitTask(plain.playGame(plain.shownGame()));
        QCOMPARE(rig.f.backend.requestsTo("/launcher/games/versions").size(), 0);
        QVERIFY(!plain.findChild<GameVersionDialog *>());

        // A tester of a game without versions: asked, then told so, and nothing launches.
        GamePage tester(*rig.session, pageGame("g-sky", "tester"));
        awaitTask(tester.playGame(tester.shownGame()));
        QCOMPARE(rig.f.backend.requestsTo("/launcher/games/versions").size(), 1);
        QCOMPARE(tester.snackText(), QStringLiteral("This game has no created versions yet."));
        QVERIFY(!tester.findChild<GameVersionDialog *>());
    }

    void versionListFailureIsShown()
    {
        PageRig rig;
        rig.f.backend.route("GET", "/launcher/games/versions", FakeReply::json(Json::object(), 500));
        GamePage page(*rig.session, pageGame("g-sky", "tester"));
        awaitTask(page.playGame(page.shownGame()));
        QCOMPARE(page.snackText(), QStringLiteral("Games service returned HTTP 500."));
        QVERIFY(rig.connectBodies().isEmpty());
    }

    // Play end to end: the tester picks a DEV build, the server asks for a
    // world type, the player picks one and the stand-in game starts.
    void playWithVersionAndWorldType_data()
    {
        QTest::addColumn<bool>("generate");
        QTest::newRow("world created") << true;
        QTest::newRow("world dialog cancelled") << false;
    }
    void playWithVersionAndWorldType()
    {
        QFETCH(bool, generate);
        PageRig rig;
        rig.serveGameRoad();
        rig.serveVersions(Json::array({{{"id", "55"}, {"version", "Main"}, {"status", 10}, {"date", 1000}},
                                       {{"id", "77"}, {"version", "Nightly"}, {"status", 0}, {"date", 9000}}}));
        int polls = 0;
        rig.f.backend.route("POST", "/launcher/games/connect", [&polls](const FakeRequest &) {
            ++polls;
            return polls == 1 ? FakeReply::json({{"requiresWorldType", true},
                                                 {"requestId", "w1"},
                                                 {"allowedWorldTypes", {"void", "flat", "default"}}})
                              : FakeReply::json({{"serverId", "s-1"}, {"ip", "127.0.0.1"}, {"port", 25565}});
        });
        GamePage page(*rig.session, pageGame("g-sky", "tester"));
        page.findChild<QPushButton *>("mobile_game_play")->click();

        QTRY_VERIFY_WITH_TIMEOUT(page.findChild<GameVersionDialog *>(), 10000);
        auto *versions = page.findChild<GameVersionDialog *>();
        QVERIFY(versions->findChild<QWidget *>("game_version_card_55"));
        QTest::mouseClick(versions->findChild<QWidget *>("game_version_card_77"), Qt::LeftButton);

        QTRY_VERIFY2_WITH_TIMEOUT(page.findChild<WorldTypeDialog *>(),
                                  qPrintable(rig.session->errorMessage().value_or("no error")), 30000);
        auto *world = page.findChild<WorldTypeDialog *>();
        QCOMPARE(world->offeredTypes(), (QStringList{"flat", "default"}));
        QCOMPARE(rig.connectBodies().size(), 1);
        QCOMPARE(jsText(rig.connectBodies().at(0)["gameVersionId"]), QStringLiteral("77"));
        if (!generate) {
            world->findChild<QPushButton *>("world_type_cancel")->click();
            QTest::qWait(300);
            QCOMPARE(rig.connectBodies().size(), 1);
            QVERIFY(!rig.session->errorMessage());
            QVERIFY(!rig.session->gameLaunch().runningGame());
            return;
        }
        world->selectType("default");
        world->findChild<QPushButton *>("world_type_generate")->click();
        QTRY_VERIFY2_WITH_TIMEOUT(rig.session->gameLaunch().runningGame(),
                                  qPrintable(rig.session->errorMessage().value_or("no error")), 30000);
        const Json second = rig.connectBodies().value(1);
        QCOMPARE(jsText(second["requestId"]), QStringLiteral("w1"));
        QCOMPARE(jsText(second["worldType"]), QStringLiteral("default"));
        QCOMPARE(jsText(second["gameVersionId"]), QStringLiteral("77"));
        QCOMPARE(rig.session->successMessage().value_or(QString()), QStringLiteral("Game launched."));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->gameLaunch().runningGame(), 20000);
    }

    void favouriteToggles()
    {
        PageRig rig;
        rig.f.backend.route("POST", "/games/favorite/interaction", FakeReply::json(Json::object()));
        GamePage page(*rig.session, pageGame("g-sky"));
        auto *favorite = page.findChild<QPushButton *>("mobile_game_favorite");
        QCOMPARE(favorite->text(), QStringLiteral("Favorites"));
        rig.f.backend.route("GET", "/games/favorite", FakeReply::json({{"isFavorite", true}}));
        favorite->click();
        QTRY_COMPARE(favorite->text(), QStringLiteral("Favorited"));
        QTRY_COMPARE(rig.f.backend.requestsTo("/games/favorite/interaction").size(), 1);
        // The figure follows only a newer detail, not the toggle.
        QCOMPARE(page.findChild<QWidget *>("game_stat_favorites")->findChild<QLabel *>("value")->text(),
                 QStringLiteral("0"));
    }

    // The developer tile: the creator's first letter, the team's without creator
    // info, and a plain tile for a blank login (the friends list's "?" is not
    // this screen's rule). The login's line is shown whole, underscore included.
    void developerTileAndLogin_data()
    {
        QTest::addColumn<std::optional<QString>>("login");
        QTest::addColumn<bool>("letter");
        QTest::newRow("login with an underscore") << std::optional<QString>("ann_velmoro") << true;
        QTest::newRow("no creator info: the team") << std::optional<QString>() << true;
        QTest::newRow("blank login: an empty tile") << std::optional<QString>(" ") << false;
    }
    void developerTileAndLogin()
    {
        QFETCH(std::optional<QString>, login);
        QFETCH(bool, letter);
        PageRig rig;
        LauncherGame::Fields fields;
        fields.id = QStringLiteral("g-sky");
        fields.title = QStringLiteral("Sky Isles");
        if (login)
            fields.creatorInfo =
                LauncherGameCreator({.id = "7", .login = *login, .realName = QStringLiteral("Ann V.")});
        rig.f.backend.route("GET", "/games", FakeReply::json({{"error", "no detail"}}, 500));
        GamePage page(*rig.session, std::make_shared<const LauncherGame>(std::move(fields)));
        page.setDesktop(true);
        page.resize(1440, 1400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        auto *avatar = page.findChild<QWidget *>("game_developer_avatar");
        QVERIFY(avatar);
        // The letter is white on the orange tile; count the white in its middle.
        const QImage tile = avatar->grab().toImage();
        int white = 0;
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 40; ++x)
                white += qGray(tile.pixel(QPoint(x, y) * tile.devicePixelRatio())) > 240;
        QCOMPARE(white > 0, letter);

        auto *name = page.findChild<QLabel *>("game_developer_name");
        QVERIFY(name);
        QCOMPARE(name->text(), login ? *login : QStringLiteral("Velmoro Team"));
        // Tall enough for the whole line: descenders and the underscore are not cut.
        const QFontMetrics metrics(name->font());
        QVERIFY2(name->contentsRect().height() >= metrics.height(),
                 qPrintable(QStringLiteral("%1 < %2").arg(name->contentsRect().height()).arg(metrics.height())));
        // And the underscore is drawn: ink in the column between "ann" and "velmoro".
        if (name->text().contains(u'_')) {
            const QImage shot = name->grab().toImage();
            const int x = metrics.horizontalAdvance(QStringLiteral("ann")) + metrics.horizontalAdvance(u'_') / 2;
            int ink = 0;
            for (int y = 0; y < name->height(); ++y)
                ink += qGray(shot.pixel(QPoint(x, y) * shot.devicePixelRatio())) < 160;
            QVERIFY(ink > 0);
        }
    }

    void detailIsAskedOncePerGame()
    {
        PageRig rig;
        rig.f.backend.route(
            "GET", "/games",
            FakeReply::json({{"game", {{"id", "g-sky"}, {"title", "Sky Isles (detail)"}, {"visits", 42}}}}));
        GamePage page(*rig.session, pageGame("g-sky"));
        QTRY_COMPARE(page.shownGame()->title(), QStringLiteral("Sky Isles (detail)"));
        QCOMPARE(page.findChild<QWidget *>("game_stat_visits")->findChild<QLabel *>("value")->text(),
                 QStringLiteral("42"));
        const auto detailRequests = [&rig] { return rig.f.backend.requestsTo("/games").size(); };
        const qsizetype before = detailRequests();
        page.setGame(pageGame("g-sky")); // a refreshed catalogue entry of the same game
        QTest::qWait(100);
        QCOMPARE(detailRequests(), before);
        page.setGame(pageGame("g-other"));
        QTRY_COMPARE(detailRequests(), before + 1);
    }
};

QTEST_MAIN(GamePageTest)
#include "test_game_page.moc"
