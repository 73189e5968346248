// The launch road over the fake backend with the real stand-in game client on
// Java 17: guards, failures by kind, the running game and its exit, the
// failure report, and game invitations.
#include "await_task.h"
#include "desktop_fixtures.h"
#include "fake_window_control.h"
#include "session_fixture.h"

#include "core/backend/moderation_json_readers.h"
#include "core/launch/game_client_launcher.h"
#include "core/launch/game_client_process.h"
#include "core/models/launcher_game.h"
#include "core/startup/window_service.h"
#include "platform/fakes/fake_display_info.h"

#include "velmoro_standin_client.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

namespace {

// Writes all five variables on every call, so an omitted err or report clears what an earlier test
// left there. They belong to the whole test process and stay until the next call, so a test that
// starts the client sets them before it launches. runMs is how long the client runs, in
// milliseconds, and exitCode is what it ends with.
void setStandIn(const QByteArray &runMs, const QByteArray &exitCode, const QByteArray &err = {},
                const QString &report = {})
{
    qputenv("VELMORO_STANDIN_RUN_MS", runMs);
    qputenv("VELMORO_STANDIN_EXIT", exitCode);
    qputenv("VELMORO_STANDIN_STDOUT", "");
    qputenv("VELMORO_STANDIN_STDERR", err);
    qputenv("VELMORO_STANDIN_REPORT", report.toUtf8());
}

// Makes a new object on each call with only the id and title filled in. A test that compares the
// running game by pointer has to keep one result and launch with that.
LauncherGamePtr skyIsles()
{
    LauncherGame::Fields fields;
    fields.id = "g-sky";
    fields.title = "Sky Isles";
    return std::make_shared<const LauncherGame>(std::move(fields));
}

// The connect answer that lets a launch go on to start the game. Tests that want a refusal replace
// this reply and keep the rest of the rig.
Json connectedServer()
{
    return {{"serverId", "s-1"}, {"ip", "127.0.0.1"}, {"port", 25565}};
}

// One session with a window, a signed-in player and, when asked, the Java
// runtime (a script handing over to the system Java 17) and the stand-in client.
struct LaunchRig {
    SessionFixture f;
    FakeDisplayInfo display{0, 0, 1920, 1080};
    FakeWindowControl window;
    // Takes both fakes in its initialiser, so it has to stay declared after them.
    DesktopWindowService windowService{window, display};
    // Whether a launch was still marked as running at each notification.
    QList<bool> launchingAtNotify;
    // Points into the fixture, which owns the session. A test that resets the fixture's session
    // has to clear this pointer too.
    SessionController *session = nullptr;

    // The order matters: the window service is set before the session starts, and the language is
    // settled before recording begins. The recording lambda captures this, so a rig must stay
    // where it was built and not be copied or moved.
    LaunchRig()
    {
        // An uncommon size on purpose: it must turn up again as the game's width and height
        // arguments.
        window.currentSize = {1000, 600};
        // Tests compare the window's calls with exact lists made of these two entries, so other
        // window calls would get in the way.
        window.listedOnly = {"minimize", "restore"};
        f.windowService = &windowService;
        session = &f.start();
        awaitTask(session->updateLanguage("en")); // whatever the machine's language
        // Records the mark at the very moment of each notification. Checking only after the launch
        // would miss a mark cleared too late, after the last notification had already gone out.
        QObject::connect(session, &SessionController::changed, session,
                         [this] { launchingAtNotify.append(session->gameLaunch().launchingGameId().has_value()); });
    }

    // Serves a runtime of a single file. The route and the file name are the Windows ones, but the
    // content is a shell script, so the machine running the tests must be able to execute one.
    void serveJava()
    {
        // With exec the shell is replaced by Java, so the process id the launcher tracks is that
        // of the game itself. The quoted "$@" hands each argument on unchanged, even one
        // containing spaces.
        const QByteArray script = "#!/bin/sh\nexec '" VELMORO_SYSTEM_JAVA "' \"$@\"\n";
        // total_size is the size of the script because it is the only file in the manifest; adding
        // a second file means adding its size here.
        f.backend.route("GET", "/v1/manifest/runtime/java17/windows/x64",
                        FakeReply::json({{"metadata", {{"runtime", {{"executable", "bin/java"}}}}},
                                         {"files", serveFiles(f.backend, {{"bin/java.exe", script}})},
                                         {"total_size", script.size()}}));
    }
    // The file name has to match the one in jarPath(), because the log path the tests expect is
    // derived from it.
    void serveClient() { serveGameManifest(f.backend, "1.0", serveFiles(f.backend, {{"Velmoro-client.jar", jar()}})); }
    // A later route for the same method and path takes the place of the earlier one. Tests rely on
    // this when they call serveAll() and then serve another connect answer.
    void serveConnect(const Json &reply) { f.backend.route("POST", "/launcher/games/connect", FakeReply::json(reply)); }
    // Everything a launch needs to succeed. A test of one failure starts from here and replaces
    // just the reply in question, so nothing else can be the cause.
    void serveAll()
    {
        serveJava();
        serveClient();
        serveConnect(connectedServer());
    }

    // The backend gives the same answer whatever the credentials, so the name and password carry
    // no meaning here. With moderator set, the reply also grants the right that the review
    // launches need. Notifications from the sign-in land in launchingAtNotify as well, which is
    // why many tests clear that list before they launch.
    bool signIn(bool moderator = false)
    {
        Json player = {{"type", "success"}, {"userId", 7}, {"token", "tok-7"}};
        if (moderator)
            player["rights"] = {{"games.moderate", true}};
        f.backend.route("POST", "/login/launcherPC", FakeReply::json(player));
        return awaitTask(session->signIn("ann", "secret"));
    }

    static QByteArray jar() { return readFile(VELMORO_STANDIN_CLIENT_JAR); }
    // Asks the fixture's store for the directory, so the path follows wherever this rig keeps its
    // client.
    QString jarPath() const { return f.store->gameClientDirectory() + "/Velmoro-client.jar"; }
    // Uses the launcher's own naming function, so the tests don't repeat the rule. Some tests also
    // take the absence of this file as proof that the game was never started.
    QString logPath() const { return GameClientLauncher::launchLogPathForJar(jarPath()); }
    // The bodies sent to the ordinary connect route only; review launches post to another one. An
    // empty list means that no server was asked for.
    QList<Json> connectBodies() const
    {
        QList<Json> bodies;
        for (const FakeRequest &request : f.backend.requestsTo("/launcher/games/connect"))
            bodies.append(request.json());
        return bodies;
    }

    // Every way out of a launch leaves no launch marked, also at its last notification.
    bool launchEndedCleanly() const
    {
        // Needs three things: no mark now, at least one recorded notification, and a last one
        // without a mark. A record of true, false passes; a record of true, true fails even if the
        // mark was cleared afterwards, since listeners would have been left seeing a launch. An
        // empty record fails too, so after a clear() the launch itself must have notified.
        return !session->gameLaunch().launchingGameId() && !launchingAtNotify.isEmpty() && !launchingAtNotify.last();
    }
};

// Turns a missing text into a visible word, so a failed comparison prints something readable and a
// missing message isn't mistaken for an empty one.
QString shown(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("<none>"));
}

// A JSON value as text: strings without quotes, anything else as written.
QString js(const Json &value)
{
    // The number 10 and the string "10" both come out as 10, so comparisons through this helper
    // check the value and not its JSON type.
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// Builds the expected report with the same text builder the tests expect from the launcher. Mind
// the order: here the reason comes first, while gameFailureDetails takes the action first and the
// reason fourth. exitCode is empty when the process never started and so has no code.
QString failureReport(const QString &reason, const QString &action, std::optional<QString> exitCode,
                      const QString &logPath)
{
    return AppStrings("en").gameFailureDetails(action, exitCode, logPath, reason, std::nullopt);
}

} // namespace

class SessionLaunchTest : public QObject {
    Q_OBJECT
private slots:
    // Three seconds is longer than the two-second window in which an exit counts as a failed
    // start, so a client with these values counts as running.
    void initTestCase() { setStandIn("3000", "0"); }

    void signedOutPlayIsRefused()
    {
        LaunchRig rig;
        // Created after the rig, so notifications from starting the session aren't counted; the
        // single one expected below comes from the refusal.
        QSignalSpy changes(rig.session, &SessionController::changed);
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(skyIsles())));
        QCOMPARE(shown(rig.session->errorMessage()), QString("Session expired. Sign in again."));
        QCOMPARE(changes.size(), 1);
        // The refusal comes before the launch is counted, so the serial stays at zero.
        QCOMPARE(rig.session->gameLaunch().launchSerial(), quint64(0));
        QVERIFY(!rig.session->gameLaunch().launchingGameId());
    }

    // Follows one good launch from Play to the exit: the running state appears, a second Play is
    // refused, and an exit with code 0 clears everything without an error.
    void launchRunsTracksAndClearsOnExit()
    {
        LaunchRig rig;
        QVERIFY(rig.signIn());
        rig.serveAll();
        const QString report = rig.f.dir.filePath("standin-report.json");
        // 3500 ms outlasts the two-second start window and leaves time for the second Play to find
        // the game still running.
        setStandIn("3500", "0", {}, report);
        // Kept in a variable because the running game is compared with it below; another
        // skyIsles() call would give a different object.
        const auto game = skyIsles();

        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(game)));
        QCOMPARE(shown(rig.session->successMessage()), QString("Game launched."));
        QVERIFY(!rig.session->errorMessage());
        QCOMPARE(rig.session->gameLaunch().runningGame(), game);
        QCOMPARE(shown(rig.session->gameLaunch().runningServer()->host()), QString("127.0.0.1"));
        QVERIFY(rig.session->gameLaunch().gameProcess());
        QCOMPARE(rig.session->gameLaunch().runningPid(), rig.session->gameLaunch().gameProcess()->processId());
        QCOMPARE(rig.session->gameLaunch().launchSerial(), quint64(1));
        QVERIFY(rig.launchEndedCleanly());
        // The launcher's window is minimised once the game runs; the matching restore is checked
        // after the exit.
        QCOMPARE(rig.window.calls, QStringList{"minimize"});
        const Json body = rig.connectBodies().value(0);
        QCOMPARE(js(body["gameId"]), QString("g-sky"));
        QCOMPARE(js(body["gameType"]), QString("10")); // no version: the main one

        // A second Play while the game runs.
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(game)));
        QCOMPARE(shown(rig.session->errorMessage()), QString("Sky Isles is already running."));
        // The refused second Play isn't counted as a launch, so the serial still belongs to the
        // running one.
        QCOMPARE(rig.session->gameLaunch().launchSerial(), quint64(1));

        // The window size of the launcher reached the game.
        QTRY_VERIFY_WITH_TIMEOUT(!readFile(report).isEmpty(), 10000);
        // The report comes from the client process in its own time, so the wait above has to see
        // content before it is parsed.
        const Json facts = Json::parse(readFile(report).toStdString());
        QString args;
        // Joined with spaces so that one search can check the options, their values and their
        // order together.
        for (const auto &arg : facts["args"])
            args += QString::fromStdString(arg.get<std::string>()) + ' ';
        QVERIFY2(args.contains("--width 1000 --height 600"), qPrintable(args));

        // Removes the "already running" text. Otherwise the check after the exit couldn't show
        // that a normal exit adds no error of its own.
        rig.session->clearErrorMessage();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->gameLaunch().runningGame(), 20000);
        QVERIFY(!rig.session->gameLaunch().gameProcess());
        QVERIFY(!rig.session->gameLaunch().runningServer());
        QVERIFY(!rig.session->gameLaunch().runningPid());
        QVERIFY(!rig.session->errorMessage());
        QVERIFY(!rig.session->gameLaunch().gameFailureDetails());
        // Waited for, since the restore may come a little after the running game is cleared. The
        // exact list also shows that the refused second Play didn't touch the window.
        QTRY_COMPARE(rig.window.calls, (QStringList{"minimize", "restore"}));
    }

    // A game that starts properly and later ends with an error code gets a failure report built
    // from its output.
    void nonZeroExitIsDiagnosed()
    {
        LaunchRig rig;
        QVERIFY(rig.signIn());
        rig.serveAll();
        // 2600 ms gets past the two-second start window, so this is an exit of a running game and
        // not a failed start. The error text is what leads to the out-of-memory reason.
        setStandIn("2600", "1", "Exception in thread main java.lang.OutOfMemoryError: Java heap space");
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(skyIsles())));
        QVERIFY(rig.session->gameLaunch().runningGame());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->gameLaunch().runningGame(), 20000);
        const AppStrings en("en");
        // The exit code is expected in decimal and again as eight hexadecimal digits, so 1 becomes
        // 1 (0x00000001).
        const QString expected = failureReport(en.gameFailureOutOfMemoryReason(), en.gameFailureOutOfMemoryAction(),
                                               QString("1 (0x00000001)"), rig.logPath());
        // The diagnosis arrives after the running game has been cleared, so the details need a
        // wait of their own.
        QTRY_COMPARE(shown(rig.session->gameLaunch().gameFailureDetails()), expected);
        QCOMPARE(shown(rig.session->errorMessage()), expected); // the shell shows it as the failure dialog
        QCOMPARE(shown(rig.session->gameLaunch().gameFailureLogPath()), rig.logPath());
        QVERIFY(!rig.launchingAtNotify.last());
    }

    // Signing out makes the controller forget the game while the process runs on. Its later exit,
    // though it has an error code and a known error text, must neither report a failure nor bring
    // the window back.
    void exitOfAForgottenGameIsIgnored()
    {
        LaunchRig rig;
        QVERIFY(rig.signIn());
        rig.serveAll();
        rig.f.backend.route("GET", "/logout", FakeReply::json({{"type", "success"}}));
        setStandIn("2600", "1", "java.lang.OutOfMemoryError");
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(skyIsles())));
        // A QPointer turns null when the process object is destroyed, which shows when the
        // forgotten game has gone without keeping it alive.
        QPointer<GameClientProcess> process = rig.session->gameLaunch().gameProcess();
        QVERIFY(process);
        awaitTask(rig.session->signOut());
        QVERIFY(!rig.session->gameLaunch().runningGame());
        QVERIFY(process); // forgotten, not stopped
        QTRY_VERIFY_WITH_TIMEOUT(!process, 20000);
        // Leaves time for a late diagnosis or restore to show up; without the pause the checks
        // below could pass simply by being too early.
        QTest::qWait(400);
        // There is no "restore" here: after the sign-out this game's exit no longer concerns the
        // window.
        QCOMPARE(rig.window.calls, QStringList{"minimize"});
        QVERIFY(!rig.session->gameLaunch().gameFailureDetails());
        QVERIFY(!rig.session->errorMessage());
    }

    // Covers two ways to fail at the start: a client that exits at once, which has an exit code
    // and output, and a Java that can't be executed, which has neither.
    void startFailuresAreDiagnosed()
    {
        LaunchRig rig;
        QVERIFY(rig.signIn());
        rig.serveAll();
        const AppStrings en("en");

        // Exits within the first two seconds: a failed start, reported from its output.
        setStandIn("0", "3", "Error: Invalid or corrupt jarfile");
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(skyIsles())));
        QVERIFY(!rig.session->gameLaunch().runningGame());
        QCOMPARE(rig.session->errorMessage(),
                 failureReport(en.gameFailureCorruptClientReason(), en.gameFailureCorruptClientAction(),
                               QString("3 (0x00000003)"), rig.logPath()));
        QCOMPARE(shown(rig.session->gameLaunch().gameFailureDetails()), shown(rig.session->errorMessage()));
        QVERIFY(rig.launchEndedCleanly());

        // Java that the system refuses to start: no exit code, the Java reason.
        const auto java = awaitTask(rig.f.bootstrap->ensureJavaRuntime({}, en));
        QVERIFY(java);
        // Takes away the right to execute and leaves the content alone, so the second launch still
        // gets as far as starting the process and fails there.
        QVERIFY(QFile::setPermissions(*java, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Drops the record of the first launch, so the final check judges the second one alone.
        rig.launchingAtNotify.clear();
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(skyIsles())));
        // Failed starts count as launches too: both attempts got past the guards.
        QCOMPARE(rig.session->gameLaunch().launchSerial(), quint64(2));
        QCOMPARE(rig.session->errorMessage(),
                 failureReport(en.gameFailureJavaReason(), en.gameFailureJavaAction(), std::nullopt, rig.logPath()));
        QCOMPARE(shown(rig.session->gameLaunch().gameFailureLogPath()), rig.logPath());
        QVERIFY(rig.launchEndedCleanly());
    }

    // Each row names the path that answers 503. The second row serves Java, because preparation
    // has to get past the runtime before it asks for the client.
    void preparationFailuresEndTheLaunch_data()
    {
        QTest::addColumn<bool>("javaServed");
        QTest::addColumn<QString>("failure");
        QTest::newRow("java runtime") << false << "/v1/manifest/runtime/java17/windows/x64";
        QTest::newRow("game client") << true << "/v1/game/current";
    }
    void preparationFailuresEndTheLaunch()
    {
        QFETCH(bool, javaServed);
        QFETCH(QString, failure);
        LaunchRig rig;
        if (javaServed)
            rig.serveJava();
        // The connect route would answer well, so finding no request there proves that preparation
        // comes first and its failure keeps a game server from being taken.
        rig.serveConnect(connectedServer());
        rig.f.backend.route("GET", failure.toUtf8(), FakeReply::json({{"error", "down"}}, 503));
        QVERIFY(rig.signIn());
        // Signing in has already notified; from here the record holds just what this launch
        // causes.
        rig.launchingAtNotify.clear();
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(skyIsles())));
        QVERIFY2(rig.session->errorMessage().value_or("").contains("503"),
                 qPrintable(rig.session->errorMessage().value_or("<none>")));
        QVERIFY(rig.connectBodies().isEmpty());
        QVERIFY(!rig.session->gameLaunch().runningGame());
        QVERIFY(rig.launchEndedCleanly());
    }

    // Most refusals come with status 200 and are recognised by their code. A reply with no code
    // shows the server's own error text, and a failing status with an empty object yields a text
    // made from the status.
    void allocationErrorsBecomeTexts_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("busy") << QByteArray(R"({"type":"error","code":"NO_FREE_SERVER"})") << 200
                              << "All game servers are busy right now. Try again in a few minutes.";
        QTest::newRow("core version") << QByteArray(R"({"type":"error","code":"CORE_VERSION_UNSUPPORTED"})") << 200
                                      << AppStrings("en").gameCoreVersionUnsupported();
        QTest::newRow("crashed") << QByteArray(R"({"type":"error","code":"SERVER_CRASHED"})") << 200
                                 << "The game server failed to start. Try again in a few minutes.";
        QTest::newRow("other refusal") << QByteArray(R"({"type":"error","error":"Map is locked"})") << 200
                                       << "Map is locked";
        QTest::newRow("http status") << QByteArray("{}") << 500 << "Games service returned HTTP 500.";
    }
    void allocationErrorsBecomeTexts()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, text);
        LaunchRig rig;
        QVERIFY(rig.signIn());
        rig.serveAll();
        // Takes the place of the good reply from serveAll(). Java and the client are still served,
        // so the launch gets as far as connecting and this reply decides the result.
        rig.f.backend.route("POST", "/launcher/games/connect", FakeReply::text(reply, status, "application/json"));
        rig.launchingAtNotify.clear();
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(skyIsles())));
        QCOMPARE(shown(rig.session->errorMessage()), text);
        QVERIFY(!rig.session->successMessage());
        QVERIFY(!rig.session->gameLaunch().runningGame());
        QVERIFY(rig.launchEndedCleanly());
    }

    // The backend may ask for a world type instead of giving a server. The launch then ends and
    // hands the request back, and a second launch carries on with the chosen type and the same
    // request id.
    void worldTypeRequestIsReturnedAndContinued()
    {
        LaunchRig rig;
        QVERIFY(rig.signIn());
        rig.serveAll();
        int polls = 0;
        rig.f.backend.route("POST", "/launcher/games/connect", [&](const FakeRequest &) {
            // The first call asks for the world type; later ones answer with a crash, so the test
            // ends without starting a game.
            ++polls;
            return polls == 1 ? FakeReply::json(
                       {{"requiresWorldType", true}, {"requestId", "w1"}, {"allowedWorldTypes", {"flat"}}})
                              : FakeReply::json({{"type", "error"}, {"code", "SERVER_CRASHED"}});
        });
        rig.launchingAtNotify.clear();
        const auto request = awaitTask(rig.session->gameLaunch().launchGame(skyIsles()));
        QVERIFY(request);
        QCOMPARE(request->requestId(), QString("w1"));
        QCOMPARE(request->allowedWorldTypes(), QStringList{"flat"});
        QVERIFY(!rig.session->errorMessage());
        // While the player is choosing, no launch is marked as running; if one were, the
        // continuing launch would be ignored as a second Play.
        QVERIFY(rig.launchEndedCleanly());

        QVERIFY(
            !awaitTask(rig.session->gameLaunch().launchGame(skyIsles(), std::nullopt, QString("flat"), QString("w1"))));
        // The second body, at index 1, is the continued launch; the first was sent before there
        // was any choice to pass on.
        const Json second = rig.connectBodies().value(1);
        QCOMPARE(js(second["requestId"]), QString("w1"));
        QCOMPARE(js(second["worldType"]), QString("flat"));
    }

    // Unlike a Play while the game runs, which gives an error, a Play during a launch is ignored
    // silently: no message, no notification and no new serial.
    void playDuringALaunchChangesNothing()
    {
        LaunchRig rig;
        QVERIFY(rig.signIn());
        rig.serveJava();
        rig.serveClient();
        FakeReply slow = FakeReply::json({{"type", "error"}, {"code", "SERVER_CRASHED"}});
        // Keeps the first launch waiting for its server for 800 ms, long enough for the second
        // Play to arrive in the middle of it.
        slow.delayBeforeHeadersMs = 800;
        rig.f.backend.route("POST", "/launcher/games/connect", slow);
        // Started but not awaited here; the task is kept so the test can wait for its end later.
        auto first = rig.session->gameLaunch().launchGame(skyIsles());
        QTRY_VERIFY(rig.session->gameLaunch().launchingGameId());
        // Created once the first launch is marked, so the notification that announced it isn't
        // counted against the second Play.
        QSignalSpy changes(rig.session, &SessionController::changed);
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(skyIsles())));
        QCOMPARE(changes.size(), 0);
        QVERIFY(!rig.session->errorMessage());
        QCOMPARE(rig.session->gameLaunch().launchSerial(), quint64(1));
        awaitTask(std::move(first));
        QCOMPARE(shown(rig.session->errorMessage()), AppStrings("en").gameServerCrashed());
        QVERIFY(rig.launchEndedCleanly());
    }

    void signOutDuringALaunchStartsNoGame()
    {
        LaunchRig rig;
        QVERIFY(rig.signIn());
        rig.serveJava();
        rig.serveClient();
        rig.f.backend.route("GET", "/logout", FakeReply::json({{"type", "success"}}));
        // A good answer on purpose: left alone, this launch would start the game, so only the
        // sign-out can be what stops it.
        FakeReply slow = FakeReply::json(connectedServer());
        slow.delayBeforeHeadersMs = 800;
        rig.f.backend.route("POST", "/launcher/games/connect", slow);
        auto launching = rig.session->gameLaunch().launchGame(skyIsles());
        // Waits until the backend has the connect request. The sign-out then falls between the
        // request and its answer, which is the moment under test.
        QTRY_COMPARE(rig.f.backend.requestsTo("/launcher/games/connect").size(), 1);
        awaitTask(rig.session->signOut());
        QVERIFY(!awaitTask(std::move(launching)));
        QVERIFY(!rig.session->gameLaunch().runningGame());
        QVERIFY(!rig.session->successMessage());
        QVERIFY(!rig.session->gameLaunch().launchingGameId());
        QVERIFY(!QFile::exists(rig.logPath())); // the game was never started
    }

    // The launch belongs to a controller the session owns: when the session goes
    // while a launch waits, the launch ends quietly and its controller follows.
    void sessionReleasedDuringALaunchEndsItQuietly()
    {
        LaunchRig rig;
        QVERIFY(rig.signIn());
        rig.serveJava();
        rig.serveClient();
        bool answer = false;
        FakeReply held = FakeReply::json(connectedServer());
        // Holds the answer until the test sets the flag, so the session is sure to be gone first,
        // with no delay to guess.
        held.holdUntil = [&answer] { return answer; };
        rig.f.backend.route("POST", "/launcher/games/connect", held);
        // Watches the controller without owning it, so the test can tell when it is really
        // destroyed.
        const QPointer<GameLaunchController> launch(&rig.session->gameLaunch());
        auto launching = launch->launchGame(skyIsles());
        QTRY_COMPARE(rig.f.backend.requestsTo("/launcher/games/connect").size(), 1);
        // Cleared first because the reset below destroys the session. From here on rig helpers
        // that use the session, such as launchEndedCleanly(), must not be called.
        rig.session = nullptr;
        rig.f.session.reset();
        QVERIFY(launch); // held by the launch in flight
        QVERIFY(launch->isDisposed());
        answer = true;
        QVERIFY(!awaitTask(std::move(launching)));
        // The controller goes only after the launch that held it has ended, and perhaps not at
        // once, so this is waited for.
        QTRY_VERIFY(!launch);
        QVERIFY(!QFile::exists(rig.logPath())); // the game was never started
    }

    // An exit is diagnosed a little after it clears the running game, so a new launch can begin in
    // between. The older report must then not overwrite the state and messages of the newer
    // launch.
    void lateReportOfAnOlderLaunchIsDropped()
    {
        LaunchRig rig;
        QVERIFY(rig.signIn());
        rig.serveAll();
        setStandIn("2600", "1", "java.lang.OutOfMemoryError");
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(skyIsles())));
        QVERIFY(rig.session->gameLaunch().runningGame());

        // Play again the moment the exit clears the running game, before its diagnosis lands.
        rig.f.backend.route("POST", "/launcher/games/connect",
                            FakeReply::json({{"type", "error"}, {"code", "SERVER_CRASHED"}}));
        // Holds the task started inside the slot, so that the test can wait for it afterwards.
        std::optional<QCoro::Task<std::optional<LauncherWorldGenerationRequest>>> second;
        QObject::connect(rig.session, &SessionController::changed, rig.session, [&] {
            // The second launch notifies too, while there is still no running game. Once its task
            // is stored, the check on second keeps those notifications from starting yet another
            // launch.
            if (!second && !rig.session->gameLaunch().runningGame())
                second.emplace(rig.session->gameLaunch().launchGame(skyIsles()));
        });
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->gameLaunch().runningGame(), 20000);
        QVERIFY(second);
        awaitTask(std::move(*second));
        // The older launch's diagnosis lands: it ends in the game log, then meets the newer serial.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(rig.logPath()).contains("--- Velmoro launcher diagnosis ---"), 10000);
        QCOMPARE(rig.session->gameLaunch().launchSerial(), quint64(2));
        // The message is still the one from the second launch, and no failure details or log path
        // were left by the first.
        QCOMPARE(shown(rig.session->errorMessage()), AppStrings("en").gameServerCrashed());
        QVERIFY(!rig.session->gameLaunch().gameFailureDetails());
        QVERIFY(!rig.session->gameLaunch().gameFailureLogPath());
    }

    // While an update is downloading, Play is held in both rows. Once the download has failed, an
    // optional update lets Play through and a mandatory one keeps holding it.
    void launcherUpdateHoldsPlay_data()
    {
        QTest::addColumn<bool>("mandatory");
        QTest::newRow("optional update") << false;
        QTest::newRow("mandatory update") << true;
    }
    void launcherUpdateHoldsPlay()
    {
        QFETCH(bool, mandatory);
        LaunchRig rig;
        rig.serveAll();
        // Replaces the good connect answer, so a Play that is let through ends with the crash
        // text. That text tells it apart from a held Play, and no game has to run.
        rig.serveConnect({{"type", "error"}, {"code", "SERVER_CRASHED"}});
        rig.f.backend.route(
            "GET", "/v1/launcher/current/windows/x64",
            FakeReply::json(
                {{"update_available", true},
                 {"current_version", "99.0.0"},
                 {"mandatory", mandatory},
                 {"package",
                  {{"download_url", "/launcher-update.zip"}, {"size", 10}, {"sha256", std::string(64, '0')}}}}));
        FakeReply refused = FakeReply::text("gone", 404);
        // The 1500 ms before the 404 are the time in which the update counts as active, and the
        // first Play has to fall within them.
        refused.delayBeforeHeadersMs = 1500; // downloading meanwhile
        rig.f.backend.route("GET", "/launcher-update.zip", refused);
        awaitTask(rig.session->initializeLocalEnvironment());
        QVERIFY(rig.signIn());
        const QString wait = "Wait for the launcher update to finish.";

        QTRY_VERIFY(rig.session->gameLaunch().isLauncherUpdateActive());
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(skyIsles())));
        QCOMPARE(shown(rig.session->errorMessage()), wait);
        QCOMPARE(rig.session->gameLaunch().launchSerial(), quint64(0));

        // The download failed: only a mandatory update still holds Play.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->gameLaunch().isLauncherUpdateActive(), 10000);
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchGame(skyIsles())));
        QCOMPARE(shown(rig.session->errorMessage()), mandatory ? wait : AppStrings("en").gameServerCrashed());
        // A held Play is never counted, so the mandatory row stays at 0. In the optional row only
        // the second Play got through, which makes 1.
        QCOMPARE(rig.session->gameLaunch().launchSerial(), quint64(mandatory ? 0 : 1));
    }

    // Gives each refusal code its expected text. The last row has an empty error, which the test
    // reads as a launch that must succeed.
    void reviewLaunchUsesTheModerationConnect_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        const AppStrings en("en");
        QTest::newRow("access denied") << QByteArray(R"({"type":"error","code":"FORBIDDEN"})")
                                       << en.moderationAccessDenied();
        QTest::newRow("review gone") << QByteArray(R"({"type":"error","code":"REVIEW_NOT_FOUND"})")
                                     << en.moderationReviewUnavailable();
        QTest::newRow("snapshot gone") << QByteArray(R"({"type":"error","code":"SUBMISSION_SNAPSHOT_UNAVAILABLE"})")
                                       << en.moderationSnapshotUnavailable();
        QTest::newRow("busy") << QByteArray(R"({"type":"error","code":"NO_FREE_SERVER"})") << en.allGameServersBusy();
        QTest::newRow("other") << QByteArray(R"({"type":"error","error":"Map is locked"})") << "Map is locked";
        QTest::newRow("launched") << QByteArray(R"({"ip":"127.0.0.1","port":25565})") << QString();
    }
    // A review launch first asks the backend for launch data and then posts to the connect
    // endpoint named there. The ordinary connect route must stay unused.
    void reviewLaunchUsesTheModerationConnect()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        LaunchRig rig;
        rig.serveJava();
        rig.serveClient();
        rig.f.backend.route("GET", "/launcher/moderation/pending",
                            FakeReply::json({{"canModerate", true}, {"reviews", Json::array()}}));
        rig.f.backend.route("GET", "/launcher/moderation/launch",
                            FakeReply::json({{"launch",
                                              {{"reviewId", "v1"},
                                               {"gameId", "g1"},
                                               {"gameVersionId", "v1"},
                                               {"connectEndpoint", "/launcher/moderation/connect"}}}}));
        rig.f.backend.route("POST", "/launcher/moderation/connect", FakeReply::text(reply, 200, "application/json"));
        QVERIFY(rig.signIn(true));
        // The pending reviews load after a moderator signs in. Waiting for that keeps its
        // notifications out of the record cleared below.
        QTRY_VERIFY(!rig.session->walletModeration().moderationLoading());
        // 2300 ms is just past the two-second start window: enough to count as running, yet short
        // for the wait at the end.
        setStandIn("2300", "0");
        rig.launchingAtNotify.clear();
        const auto review = moderation_json::reviewFromJson({{"versionId", "v1"}, {"gameId", "g1"}});
        QVERIFY(!awaitTask(rig.session->gameLaunch().launchModerationReview(review)));
        const Json body = rig.f.backend.requestsTo("/launcher/moderation/connect").value(0).json();
        QCOMPARE(js(body["gameVersionId"]), QString("v1"));
        // A review is identified by its version, so the game type that an ordinary launch sends
        // must not appear.
        QVERIFY(!body.contains("gameType"));
        QVERIFY(rig.f.backend.requestsTo("/launcher/games/connect").isEmpty());
        QVERIFY(rig.launchEndedCleanly());
        if (error.isEmpty()) {
            QCOMPARE(shown(rig.session->successMessage()), QString("The version was launched in review mode."));
            QVERIFY(rig.session->gameLaunch().runningGame());
            // Waits for the exit so that the client doesn't outlive its rig.
            QTRY_VERIFY_WITH_TIMEOUT(!rig.session->gameLaunch().runningGame(), 20000);
        } else {
            QCOMPARE(shown(rig.session->errorMessage()), error);
        }
        // Puts back the values from initTestCase(), because the environment is shared with the
        // tests that follow.
        setStandIn("3000", "0");
    }

    // An invitation opened by id before signing in is remembered without a message or
    // notification, and is accepted by itself after the sign-in.
    void inviteByIdWhileSignedOutIsKept()
    {
        LaunchRig rig;
        QSignalSpy changes(rig.session, &SessionController::changed);
        // Only spaces: nothing remains after trimming, so nothing is kept. The next call shows the
        // trimming itself, with "  inv-1 " stored as "inv-1".
        awaitTask(rig.session->gameLaunch().acceptGameInviteById("   "));
        QVERIFY(!rig.session->gameLaunch().pendingGameInviteId());
        awaitTask(rig.session->gameLaunch().acceptGameInviteById("  inv-1 "));
        QCOMPARE(shown(rig.session->gameLaunch().pendingGameInviteId()), QString("inv-1"));
        QCOMPARE(changes.size(), 0);

        // The sign-in hands it over.
        rig.f.backend.route("POST", "/launcher/game-invites/accept",
                            FakeReply::json({{"type", "error"}, {"error", "Invite is gone"}}));
        QVERIFY(rig.signIn());
        QTRY_COMPARE(rig.f.backend.requestsTo("/launcher/game-invites/accept").size(), 1);
        QCOMPARE(js(rig.f.backend.requestsTo("/launcher/game-invites/accept").first().json()["inviteId"]),
                 QString("inv-1"));
        // Once handed over, the id is forgotten, so the same invitation isn't kept for another
        // sign-in.
        QVERIFY(!rig.session->gameLaunch().pendingGameInviteId());
        QTRY_COMPARE(shown(rig.session->errorMessage()), QString("Invite is gone"));
    }

    // The seconds count from the fixture's clock. Zero means the invitation expires exactly now,
    // which already counts as expired. The signed-out row with -60 shows that expiry is checked
    // before the sign-in.
    void invitesAreCheckedBeforeAnything_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("expiresInSeconds");
        QTest::addColumn<QString>("text");
        const QString expired = QString::fromUtf8("Приглашение уже истекло.");
        QTest::newRow("expired now") << true << 0 << expired;
        QTest::newRow("expired, signed out") << false << -60 << expired;
        QTest::newRow("valid, signed out") << false << 60 << "Session expired. Sign in again.";
    }
    void invitesAreCheckedBeforeAnything()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, expiresInSeconds);
        QFETCH(QString, text);
        LaunchRig rig;
        if (signedIn)
            QVERIFY(rig.signIn());
        QSignalSpy changes(rig.session, &SessionController::changed);
        MessengerGameInvite::Fields fields;
        fields.inviteId = "inv-2";
        // Uses the fixture's clock and not the system's, so the border case of zero seconds is
        // exact.
        fields.expiresAt = rig.f.clock.addSecs(expiresInSeconds);
        awaitTask(rig.session->gameLaunch().acceptGameInvite(MessengerGameInvite(fields)));
        QCOMPARE(shown(rig.session->errorMessage()), text);
        QCOMPARE(changes.size(), 1);
        QVERIFY(rig.f.backend.requestsTo("/launcher/game-invites/accept").isEmpty());
    }

    // Accepting an invitation leads to a normal launch whose connect request carries the server,
    // instance and request id from the reply.
    void acceptedInviteLaunchesWithItsServer()
    {
        LaunchRig rig;
        QVERIFY(rig.signIn());
        QVERIFY(!rig.session->games().isEmpty());
        // Taken from the loaded catalogue, because an invitation to a game that isn't in it ends
        // without a launch.
        const QString gameId = rig.session->games().first()->id();
        rig.serveAll();
        // The refusal ends the launch right after the request, and the request is all this test
        // looks at.
        rig.serveConnect({{"type", "error"}, {"code", "NO_FREE_SERVER"}});
        rig.f.backend.route(
            "POST", "/launcher/game-invites/accept",
            FakeReply::json(
                {{"gameId", gameId.toStdString()}, {"serverId", "s-9"}, {"instance", 2}, {"requestId", "r-5"}}));
        awaitTask(rig.session->gameLaunch().acceptGameInviteById("inv-3"));
        const Json body = rig.connectBodies().value(0);
        QCOMPARE(js(body["gameId"]), gameId);
        QCOMPARE(js(body["serverId"]), QString("s-9"));
        QCOMPARE(js(body["instance"]), QString("2"));
        QCOMPARE(js(body["requestId"]), QString("r-5"));
        QCOMPARE(shown(rig.session->errorMessage()), AppStrings("en").allGameServersBusy());
        QVERIFY(rig.launchEndedCleanly());
    }

    // An invitation answered after its player signed out starts nothing and
    // says nothing, also when another player has signed in meanwhile.
    void inviteAnsweredAfterSignOutIsDropped_data()
    {
        QTest::addColumn<bool>("otherPlayer");
        QTest::newRow("signed out") << false;
        QTest::newRow("another player signed in") << true;
    }
    // The acceptance is sent by one player and answered when that player is gone. The late reply
    // is a valid one, so only the change of player can stop the launch.
    void inviteAnsweredAfterSignOutIsDropped()
    {
        QFETCH(bool, otherPlayer);
        LaunchRig rig;
        QVERIFY(rig.signIn());
        QVERIFY(!rig.session->games().isEmpty());
        const QString gameId = rig.session->games().first()->id();
        rig.serveAll();
        rig.f.backend.route("GET", "/logout", FakeReply::json({{"type", "success"}}));
        // Long enough for the sign-out and the next sign-in to finish first.
        FakeReply late = FakeReply::json(
            {{"gameId", gameId.toStdString()}, {"serverId", "s-9"}, {"instance", 2}, {"requestId", "r-5"}});
        late.delayBeforeHeadersMs = 1500;
        rig.f.backend.route("POST", "/launcher/game-invites/accept", late);
        auto accepting = rig.session->gameLaunch().acceptGameInviteById("inv-6");
        // The request must have left before the sign-out; otherwise the test would cover an
        // invitation that was never sent.
        QTRY_COMPARE(rig.f.backend.requestsTo("/launcher/game-invites/accept").size(), 1);
        awaitTask(rig.session->signOut());
        if (otherPlayer) {
            // Signs in through the fixture with another id and token, since the rig's own signIn()
            // would bring back the same player.
            QVERIFY(rig.f.signIn({.userId = "8", .login = "bea", .accessToken = "tok-8"}));
            // The new player's catalogue is loaded, so the late reply isn't dropped merely because
            // there are no games to search.
            QVERIFY(!rig.session->games().isEmpty());
        }

        awaitTask(std::move(accepting));
        QVERIFY(rig.connectBodies().isEmpty());
        QCOMPARE(rig.session->gameLaunch().launchSerial(), quint64(0));
        QVERIFY(!rig.session->gameLaunch().runningGame());
        QVERIFY(!rig.session->successMessage());
        QVERIFY(!rig.session->errorMessage());
        QVERIFY(!rig.window.minimized);
    }

    // A game that isn't in the catalogue causes one reload, in case the list is out of date. If it
    // is still missing, the player gets a message and no launch is counted.
    void invitedGameMissingReloadsOnce()
    {
        LaunchRig rig;
        QVERIFY(rig.signIn());
        // One load may take more than one request, so the test measures what the sign-in needed
        // and later expects exactly twice that.
        const int catalogueLoads = rig.f.backend.requestsTo("/games").size();
        // With a count of zero the comparison at the end would be 0 against 0 and prove nothing.
        QVERIFY(catalogueLoads > 0);
        rig.f.backend.route("POST", "/launcher/game-invites/accept",
                            FakeReply::json({{"gameId", "no-such-game"}, {"serverId", "s-1"}}));
        MessengerGameInvite::Fields fields;
        fields.inviteId = "inv-4";
        fields.expiresAt = rig.f.clock.addSecs(60);
        awaitTask(rig.session->gameLaunch().acceptGameInvite(MessengerGameInvite(fields)));
        QCOMPARE(shown(rig.session->errorMessage()), QString("Invited game is unavailable."));
        QCOMPARE(rig.f.backend.requestsTo("/games").size(), 2 * catalogueLoads);
        QCOMPARE(rig.session->gameLaunch().launchSerial(), quint64(0));
    }
};

// Runs without a GUI application, so no display is needed; the window and screen are fakes. The
// event loop is still there for the waits, timers and processes.
QTEST_GUILESS_MAIN(SessionLaunchTest)
#include "test_session_launch.moc"
