// The download side of the session against the fake backend: the task list
// the installers and the update check report into, cancelling, the update
// guard, and the reinstall that must let a cancelled run end before deleting.
#include "desktop_fixtures.h"
#include "session_fixture.h"

#include "core/models/download_status.h"
#include "core/startup/startup_diagnostics.h"
#include "platform/fakes/fake_environment.h"
#include "startup_log_reader.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

// Lets the enum travel in a QVariant, which the DownloadStatus column and its QFETCH in
// canCancelDownloadRules need. It stands outside the anonymous namespace because the macro
// specialises a Qt template and must be used at global scope.
Q_DECLARE_METATYPE(velmoro::DownloadStatus)

namespace {

const QByteArray kUpdatePath = "/v1/launcher/current/windows/x64";
const QByteArray kClientCurrentPath = "/v1/game/current";

// Works on its own copy of the reply, so a caller can wrap a temporary and route the result
// directly.
FakeReply delayed(FakeReply reply, int ms)
{
    reply.delayBeforeHeadersMs = ms;
    return reply;
}

// A small client whose entry JAR is served at once.
void serveClient(FakeBackend &backend, int firstAnswerDelayMs = 0, std::function<bool()> holdFirstUntil = {})
{
    // The tests that check or replace the JAR use the same nine bytes, so a change of this content
    // has to be made there too.
    serveGameManifest(backend, "1.0.0", serveFiles(backend, {{"bin/Velmoro-client.jar", "jar-bytes"}}),
                      {{"entrypoint", {{"jar", "bin/Velmoro-client.jar"}}}});
    // Without a positive delay the special first answer is never installed, and holdFirstUntil is
    // then ignored as well.
    if (firstAnswerDelayMs <= 0)
        return;
    // The counter sits behind a shared pointer because the handler outlives this function and may
    // be copied; every copy has to count the same requests.
    auto answered = std::make_shared<int>(0);
    backend.route("GET", kClientCurrentPath, [answered, firstAnswerDelayMs, holdFirstUntil](const FakeRequest &) {
        FakeReply reply = FakeReply::json({{"current_version", "1.0.0"}});
        // The post-increment yields 0 for the first request only. Later ones see 1, 2 and so on
        // and are answered at once, so a run started after a cancelled one is not slowed down.
        if ((*answered)++ == 0) {
            reply.delayBeforeHeadersMs = firstAnswerDelayMs;
            reply.holdUntil = holdFirstUntil;
        }
        return reply;
    });
}

// A newer launcher whose package never arrives: the check finds it, the download fails.
void serveUnreachableUpdate(FakeBackend &backend, bool mandatory, int packageDelayMs)
{
    // The digest only has to look like a SHA-256, 64 hex digits: the package request ends in 404,
    // so no bytes arrive to be compared with it. The mandatory flag is sent as the text "yes" or
    // "no", not as a JSON boolean.
    backend.route("GET", kUpdatePath,
                  FakeReply::json({{"current_version", "99.0.0"},
                                   {"update_available", true},
                                   {"mandatory", mandatory ? "yes" : "no"},
                                   {"artifact",
                                    {{"download_url", "/files/launcher.zip"},
                                     {"file_name", "launcher.zip"},
                                     {"size", 10},
                                     {"sha256", std::string(64, 'a')}}}}));
    // The delay sets how long the update stays active before it fails. A test that wants to
    // observe the active state needs it well above zero.
    backend.route("GET", "/files/launcher.zip", delayed(FakeReply::text("gone", 404), packageDelayMs));
}

// Keeps the list order, since callers compare the result with an expected sequence.
QStringList idsOf(const QList<DownloadTask> &tasks)
{
    QStringList ids;
    for (const DownloadTask &task : tasks)
        ids.append(task.id());
    return ids;
}

// Hands back a copy, so a task fetched before an action can be compared with one fetched after it.
// An id that is not in the list gives nullopt.
std::optional<DownloadTask> taskOf(const SessionController &session, const QString &id)
{
    for (const DownloadTask &task : session.gameLaunch().downloads()) {
        if (task.id() == id)
            return task;
    }
    return std::nullopt;
}

// A missing task counts as false, so this can be polled before the first report arrives. For the
// same reason a negated call also holds when the task has left the list.
bool hasStatus(const SessionController &session, const QString &id, DownloadStatus status)
{
    const auto task = taskOf(session, id);
    return task && task->status() == status;
}

// Sets only the two fields the cancel rule is tested on; the rest keep their defaults.
DownloadTask makeTask(const QString &id, DownloadStatus status)
{
    return DownloadTask({.id = id, .status = status});
}

// Starts the session in English, as the root does at start-up.
SessionController &startLocal(SessionFixture &f, bool mainWindow = true)
{
    SessionController &session = f.start(mainWindow);
    // The language is set before anything reports, because tests compare English texts such as
    // "Launcher update" and "Failed".
    awaitTask(session.updateLanguage(QStringLiteral("en")));
    // Awaiting this does not wait for the background runs it starts, so tests poll for the task
    // status they need afterwards.
    awaitTask(session.initializeLocalEnvironment());
    return session;
}

} // namespace

// Every test builds its own SessionFixture, so backend routes, request counts and the task list
// start fresh. Most tests set their routes first, start the session, and then poll, since the runs
// go on in the background while the event loop turns.
class SessionDownloadsTest : public QObject {
    Q_OBJECT
private slots:
    // The Java run reports at once, the others after their first answer: a new
    // id goes to the front, a later report of a known id keeps its place.
    void tasksAreOnePerIdNewestFirst_data()
    {
        QTest::addColumn<int>("clientDelay");
        QTest::addColumn<int>("updateDelay");
        QTest::addColumn<QStringList>("order");
        // Java reports first. The client then goes in front of it, and the update, held back by
        // 400 ms, goes in front of both: update, client, Java.
        QTest::newRow("client before update")
            << 0 << 400 << QStringList{"launcher-update", "client-velmoro", "runtime-java17"};
        QTest::newRow("update before client")
            << 400 << 0 << QStringList{"client-velmoro", "launcher-update", "runtime-java17"};
    }
    void tasksAreOnePerIdNewestFirst()
    {
        QFETCH(int, clientDelay);
        QFETCH(int, updateDelay);
        QFETCH(QStringList, order);
        SessionFixture f;
        // The later one also waits for the earlier one's report: on a loaded machine a delay alone may not order them.
        const auto reported = [&f](const char *id) {
            // The session is checked for null because the backend receives this predicate before
            // startLocal creates the session.
            return [&f, id] { return f.session && taskOf(*f.session, QString::fromLatin1(id)).has_value(); };
        };
        serveClient(f.backend, clientDelay, reported("launcher-update"));
        FakeReply update = delayed(FakeReply::text("down", 503), updateDelay);
        // Only the later side may wait. In the "update before client" row the client already waits
        // for the update's report, so a hold here as well would leave each waiting for the other.
        if (updateDelay > 0)
            update.holdUntil = reported("client-velmoro");
        f.backend.route("GET", kUpdatePath, update);
        SessionController &session = startLocal(f);
        // Waiting for the final states means that each task has been reported more than once, so
        // the order below also shows that later reports did not move it.
        QVERIFY(QTest::qWaitFor([&] {
            return hasStatus(session, "client-velmoro", DownloadStatus::complete)
                   && hasStatus(session, "runtime-java17", DownloadStatus::failed)
                   && hasStatus(session, "launcher-update", DownloadStatus::failed);
        }));
        QCOMPARE(idsOf(session.gameLaunch().downloads()), order);
        QVERIFY(session.gameLaunch().javaBootstrapStarted()); // stays set after a failure
        QVERIFY(session.gameLaunch().clientBootstrapStarted());
        QVERIFY(session.gameLaunch().updateBootstrapStarted());
    }

    void failedUpdateCheckLeavesATaskThatBlocksNothing()
    {
        SessionFixture f;
        f.backend.route("GET", kUpdatePath, FakeReply::text("down", 503));
        SessionController &session = startLocal(f, false);
        QVERIFY(QTest::qWaitFor([&] { return hasStatus(session, "launcher-update", DownloadStatus::failed); }));
        const DownloadTask task = *taskOf(session, "launcher-update");
        QCOMPARE(task.title(), QString("Launcher update"));
        QVERIFY(task.currentVersion().isEmpty());
        QCOMPARE(task.progress(), 0.0);
        QCOMPARE(task.speedLabel(), QString("0 MB/s"));
        QCOMPARE(task.remainingLabel(), QString("Failed"));
        // Checks for presence and for content, because the message is optional and an empty one
        // would tell the user nothing.
        QVERIFY(task.errorMessage() && !task.errorMessage()->isEmpty());
        QVERIFY(!session.gameLaunch().isLauncherUpdateActive());
        QVERIFY(!session.gameLaunch().launcherUpdateBlocksLaunch());
        QCOMPARE(f.backend.requestsTo(kUpdatePath).size(), 1);
        awaitTask(session.initializeLocalEnvironment()); // once per process
        QCOMPARE(f.backend.requestsTo(kUpdatePath).size(), 1);
    }

    // A failed background run shows only in the start-up log.
    void backgroundFailuresAreLogged()
    {
        QTemporaryDir logs;
        // Set up before the session starts so that the log is already open when the runs fail.
        // LOCALAPPDATA points to the temporary directory, from which startupLogPath finds the file
        // again below.
        StartupDiagnostics::initialize({}, FakeEnvironment().set(QStringLiteral("LOCALAPPDATA"), logs.path()));
        SessionFixture f;
        f.backend.route("GET", kUpdatePath, FakeReply::text("down", 503));
        SessionController &session = startLocal(f);
        // No client, Java or working update answer is routed in this test, so all three runs are
        // expected to fail.
        QVERIFY(QTest::qWaitFor([&] {
            return hasStatus(session, "launcher-update", DownloadStatus::failed)
                   && hasStatus(session, "runtime-java17", DownloadStatus::failed)
                   && hasStatus(session, "client-velmoro", DownloadStatus::failed);
        }));
        const QStringList contexts = {
            "Background Java runtime bootstrap failed: ", "Background game client bootstrap failed: ",
            "Launcher update bootstrap failed: "};
        QStringList log;
        // The file is read again on each round because a task can show as failed before its line
        // is on disk. Only the prefix is compared, as the error text after it may vary. The last
        // read is kept for the failure message.
        const bool logged = QTest::qWaitFor([&] {
            log = startupLogMessages(startupLogPath(logs.path()));
            return std::all_of(contexts.begin(), contexts.end(), [&](const QString &context) {
                return std::any_of(log.begin(), log.end(),
                                   [&](const QString &line) { return line.startsWith(context); });
            });
        });
        // Comes before the check on the log, because a failing QVERIFY2 returns from the test at
        // once and would skip it, leaving the diagnostics set up for the tests that follow.
        StartupDiagnostics::resetForTests();
        QVERIFY2(logged, qPrintable(log.join('\n')));
        QVERIFY(!log.join('\n').contains("Unhandled root-zone error"));
    }

    void mandatoryUpdateBlocksForTheProcessAndGuardsReinstall()
    {
        SessionFixture f;
        // The 600 ms hold the package answer back long enough to see the update active and to try
        // a reinstall during it.
        serveUnreachableUpdate(f.backend, true, 600);
        SessionController &session = startLocal(f);
        QVERIFY(QTest::qWaitFor([&] { return session.gameLaunch().isLauncherUpdateActive(); }));
        QVERIFY(session.gameLaunch().launcherUpdateBlocksLaunch());

        QSignalSpy changes(&session, &SessionController::changed);
        // The refusal comes back as an error text and a single notification, not as an exception.
        awaitTask(session.gameLaunch().reinstallDownloadedFiles());
        QCOMPARE(session.errorMessage(), std::optional<QString>("Wait for the launcher update to finish."));
        QVERIFY(!session.successMessage());
        QCOMPARE(changes.count(), 1);

        // The download fails: the task stops counting, the block stays.
        QVERIFY(QTest::qWaitFor([&] { return hasStatus(session, "launcher-update", DownloadStatus::failed); }));
        QVERIFY(!session.gameLaunch().isLauncherUpdateActive());
        QVERIFY(session.gameLaunch().launcherUpdateBlocksLaunch());
        // The reinstall now goes through although launching is still blocked: its guard looks at
        // whether an update is active, not at the lasting block of a mandatory one.
        awaitTask(session.gameLaunch().reinstallDownloadedFiles());
        QCOMPARE(session.successMessage(), std::optional<QString>("Files removed. Download started again."));
    }

    void optionalUpdateDoesNotBlockLaunch()
    {
        SessionFixture f;
        // Fails in the same way as the mandatory update, so the flag alone accounts for the
        // missing block.
        serveUnreachableUpdate(f.backend, false, 0);
        SessionController &session = startLocal(f, false);
        QVERIFY(QTest::qWaitFor([&] { return hasStatus(session, "launcher-update", DownloadStatus::failed); }));
        QVERIFY(!session.gameLaunch().launcherUpdateBlocksLaunch());
    }

    void canCancelDownloadRules_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<DownloadStatus>("status");
        QTest::addColumn<bool>("cancellable");
        // Two ids with seven statuses make 14 rows. Of these only queued and downloading may be
        // cancelled; the three rows after the loop show that the update and unknown ids never may,
        // even in those two states.
        for (const char *id : {"runtime-java17", "client-velmoro"}) {
            const QString name = QString::fromLatin1(id);
            QTest::addRow("%s queued", id) << name << DownloadStatus::queued << true;
            QTest::addRow("%s downloading", id) << name << DownloadStatus::downloading << true;
            QTest::addRow("%s paused", id) << name << DownloadStatus::paused << false;
            QTest::addRow("%s verifying", id) << name << DownloadStatus::verifying << false;
            QTest::addRow("%s complete", id) << name << DownloadStatus::complete << false;
            QTest::addRow("%s failed", id) << name << DownloadStatus::failed << false;
            QTest::addRow("%s cancelled", id) << name << DownloadStatus::cancelled << false;
        }
        QTest::newRow("update downloading") << "launcher-update" << DownloadStatus::downloading << false;
        QTest::newRow("update queued") << "launcher-update" << DownloadStatus::queued << false;
        QTest::newRow("unknown id") << "other" << DownloadStatus::downloading << false;
    }
    void canCancelDownloadRules()
    {
        QFETCH(QString, id);
        QFETCH(DownloadStatus, status);
        QFETCH(bool, cancellable);
        SessionFixture f;
        // The task is never put into the session's list, so the answer has to come from its id and
        // status alone.
        QCOMPARE(f.start().gameLaunch().canCancelDownload(makeTask(id, status)), cancellable);
    }

    void cancelMarksTheTaskAndASignInStartsAgain()
    {
        SessionFixture f;
        serveClient(f.backend);
        FakeReply held = FakeReply::bytes(QByteArray(4096, 'x'));
        held.stallAfterBodyBytes = 16; // the file download stays open
        // Set after serveClient so that it takes the place of the JAR route made there. The same
        // is done again further down, once the file may arrive whole.
        f.backend.route("GET", "/files/bin/Velmoro-client.jar", held);
        SessionController &session = startLocal(f);
        QVERIFY(QTest::qWaitFor([&] { return !f.backend.requestsTo("/files/bin/Velmoro-client.jar").isEmpty(); }));
        QVERIFY(session.gameLaunch().canCancelDownload(*taskOf(session, "client-velmoro")));
        // The Java run must be finished before the order is noted and the spy is attached, or its
        // own report could be counted as a notification from cancelling.
        QVERIFY(QTest::qWaitFor([&] { return hasStatus(session, "runtime-java17", DownloadStatus::failed); }));
        const QStringList order = idsOf(session.gameLaunch().downloads());

        // Nothing to cancel: no notification, nothing changes.
        QSignalSpy changes(&session, &SessionController::changed);
        awaitTask(session.gameLaunch().cancelDownload("runtime-java17"));  // failed
        awaitTask(session.gameLaunch().cancelDownload("launcher-update")); // never cancellable
        awaitTask(session.gameLaunch().cancelDownload("nothing"));
        QCOMPARE(changes.count(), 0);
        QVERIFY(session.gameLaunch().javaBootstrapStarted());

        const DownloadTask before = *taskOf(session, "client-velmoro");
        awaitTask(session.gameLaunch().cancelDownload("client-velmoro"));
        // Only a lower bound, because the number of notifications during a cancel is not part of
        // what is promised.
        QVERIFY(changes.count() >= 1);
        const DownloadTask after = *taskOf(session, "client-velmoro");
        QCOMPARE(after.status(), DownloadStatus::cancelled);
        QCOMPARE(after.progress(), 0.0);
        QCOMPARE(after.speedLabel(), QString("0 MB/s"));
        QCOMPARE(after.remainingLabel(), QString("Cancelled"));
        QVERIFY(!after.errorMessage());
        QCOMPARE(after.title(), before.title());
        QCOMPARE(after.currentVersion(), before.currentVersion());
        QCOMPARE(idsOf(session.gameLaunch().downloads()), order);
        // Cancelling clears the started flag, which lets the sign-in below begin a new run. A
        // plain failure leaves it set, as the Java run shows.
        QVERIFY(!session.gameLaunch().clientBootstrapStarted());
        QVERIFY(session.gameLaunch().javaBootstrapStarted());
        // Lets the aborted run finish, then looks again: a late report from it must not replace
        // the cancelled status.
        awaitTask(f.bootstrap->waitForDownloadsToEnd());
        QCOMPARE(taskOf(session, "client-velmoro")->status(), DownloadStatus::cancelled);

        // The next sign-in prepares the client again.
        f.backend.route("GET", "/files/bin/Velmoro-client.jar", FakeReply::bytes("jar-bytes"));
        // Counted just before the sign-in, so that exactly one more request proves a single new
        // run.
        const int asked = f.backend.requestsTo(kClientCurrentPath).size();
        f.signIn({.login = "demo", .accessToken = "t"});
        QVERIFY(session.gameLaunch().clientBootstrapStarted());
        QVERIFY(QTest::qWaitFor([&] { return hasStatus(session, "client-velmoro", DownloadStatus::complete); }));
        QCOMPARE(f.backend.requestsTo(kClientCurrentPath).size(), asked + 1);
    }

    // The client run in flight is cancelled while its answer is held back. The
    // reinstall must wait for that run to end, delete only then, and start a
    // fresh run that really downloads.
    void reinstallLetsTheCancelledRunEndFirst()
    {
        SessionFixture f;
        // Only the first answer takes 700 ms. That keeps the old run in flight during the
        // reinstall, while the new run is answered at once.
        serveClient(f.backend, 700);
        SessionController &session = startLocal(f);
        // No route serves this file, so once it is gone only the deletion can explain it; a new
        // download would not bring it back.
        const QString marker = f.store->gameClientDirectory() + "/game/options.txt";
        writeFile(marker, "old");
        // The request must have reached the backend first, otherwise there would be no run in
        // flight for the reinstall to wait for.
        QVERIFY(QTest::qWaitFor([&] { return f.backend.requestsTo(kClientCurrentPath).size() == 1; }));

        // Has three outcomes: empty if the cancelled status was never seen, false if the files
        // were already gone by then, true if they were still there. Only the first sighting is
        // recorded.
        std::optional<bool> markerWhenOldRunEnded;
        connect(&session, &SessionController::changed, this, [&] {
            if (!markerWhenOldRunEnded && hasStatus(session, "client-velmoro", DownloadStatus::cancelled))
                markerWhenOldRunEnded = QFile::exists(marker);
        });
        QList<bool> busySeen;
        connect(&session, &SessionController::changed, this, [&] { busySeen.append(session.busy()); });

        awaitTask(session.gameLaunch().reinstallDownloadedFiles());
        QCOMPARE(markerWhenOldRunEnded, std::optional<bool>(true)); // its files stayed until it ended
        QVERIFY(!QFile::exists(marker));
        QVERIFY(QDir(f.store->clientsDirectory()).exists()); // the base layout is made again
        QCOMPARE(session.successMessage(), std::optional<QString>("Files removed. Download started again."));
        QVERIFY(!session.errorMessage());
        QVERIFY(!session.busy());
        // Only the two ends are fixed: busy from the first notification, idle at the last. How
        // many come between is left open.
        QCOMPARE(busySeen.first(), true);
        QCOMPARE(busySeen.last(), false);
        QVERIFY(!hasStatus(session, "client-velmoro", DownloadStatus::cancelled)); // the old list is gone
        QVERIFY(session.gameLaunch().javaBootstrapStarted());
        QVERIFY(session.gameLaunch().clientBootstrapStarted());

        QVERIFY(QTest::qWaitFor([&] { return hasStatus(session, "client-velmoro", DownloadStatus::complete); }));
        // One request from the cancelled run and one from the new run. The single JAR request
        // below shows that the cancelled run never got as far as the file.
        QCOMPARE(f.backend.requestsTo(kClientCurrentPath).size(), 2);
        QCOMPARE(f.backend.requestsTo("/files/bin/Velmoro-client.jar").size(), 1);
        QCOMPARE(readFile(f.store->gameClientDirectory() + "/bin/Velmoro-client.jar"), QByteArray("jar-bytes"));
    }

    void messengerWindowPreparesNothingEvenWithForce()
    {
        SessionFixture f;
        serveClient(f.backend);
        f.backend.route("GET", kUpdatePath, FakeReply::text("down", 503));
        SessionController &session = startLocal(f, false);
        QVERIFY(QTest::qWaitFor([&] { return hasStatus(session, "launcher-update", DownloadStatus::failed); }));
        QCOMPARE(f.backend.requestsTo(kUpdatePath).size(), 1); // the update check runs in every window
        awaitTask(session.gameLaunch().reinstallDownloadedFiles());
        QCOMPARE(session.successMessage(), std::optional<QString>("Files removed. Download started again."));
        // A request that must not come cannot be polled for, so a wrongly started run gets a fixed
        // time to show itself.
        QTest::qWait(100);
        QVERIFY(f.backend.requestsTo(kClientCurrentPath).isEmpty());
        QVERIFY(f.backend.requestsTo("/v1/manifest/runtime/java17/windows/x64").isEmpty());
        QVERIFY(!session.gameLaunch().javaBootstrapStarted());
        QVERIFY(!session.gameLaunch().clientBootstrapStarted());
        // The failed update task was in the list before, so an empty list shows that the reinstall
        // cleared it and that no run has reported since.
        QVERIFY(session.gameLaunch().downloads().isEmpty());
    }
};

// Runs with a QCoreApplication, which gives the event loop that the waits depend on without
// needing a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(SessionDownloadsTest)
#include "test_session_downloads.moc"
