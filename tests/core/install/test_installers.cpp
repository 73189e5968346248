// The Java runtime and game client installers and the facade over them,
// against the fake backend and, for the probe, the real Java 17.
#include "desktop_fixtures.h"

#include "core/install/game_client_manager.h"
#include "core/install/java_runtime_manager.h"
#include "core/install/launcher_data_store.h"
#include "core/install/runtime_manifest_exception.h"
#include "core/launch/desktop_platform_bootstrap.h"
#include "core/utils/state_error.h"
#include "velmoro_standin_client.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velmoro;
using namespace velmoro::testing;
using namespace std::chrono_literals;

namespace {

// Runs the installers against a local fake backend: a test sets up manifest and file replies,
// starts an installer, then checks the progress records, the requests the backend saw and the
// files on disk. The backend lives for the whole class, while init() gives each test a fresh
// folder and store and clears the request log. Routes survive that clearing, so a test sets the
// ones it depends on. Java probes mostly go through a scripted runner, which lets a test choose
// the exit code and output. statuses() reduces the records to the order in which states first
// appeared.
QStringList statuses(const QList<DownloadTask> &records)
{
    QStringList out;
    // mid(15) cuts the 15-character type prefix off the status text, which leaves words such as
    // "queued".
    for (const DownloadTask &record : records)
        out.append(toText(record.status()).mid(15));
    // Drops repeats anywhere in the list, not just neighbours, so a state that came back later
    // would not show in the result.
    out.removeDuplicates();
    return out;
}

// Builds a runner that ignores the command it is given and answers with a fixed exit code and
// error output. The counter is held as a plain pointer, so it must outlive the runner.
ProcessRunner fakeJava(int exitCode, QString stderrText, int *calls = nullptr)
{
    // The captured values live in the lambda object and not in the coroutine's frame, so the
    // runner has to stay alive while a call is running.
    return [=](QString, QStringList, QString, std::chrono::milliseconds) -> QCoro::Task<ProcessResult> {
        if (calls)
            ++*calls;
        co_return ProcessResult{exitCode, QString(), stderrText};
    };
}

} // namespace

class InstallerTest : public QObject {
    Q_OBJECT
private:
    FakeBackend backend;
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<LauncherDataStore> store;

    auto apiFactory()
    {
        // The address is copied when the factory is made, so the backend must have been started by
        // then. Each call of the factory builds a separate API client.
        return [url = backend.baseUrl()] { return std::make_unique<RuntimeManifestApi>(url, 2s); };
    }
    std::unique_ptr<GameClientManager> clientManager()
    {
        auto manager = std::make_unique<GameClientManager>(store, apiFactory());
        // Keeps a stalled transfer from holding up the tests; the cancel test raises this limit on
        // purpose.
        manager->poolOptions.timings.idleLimit = 2s;
        return manager;
    }
    void serveJava(const QMap<QString, QByteArray> &files, const char *executable = "bin/java")
    {
        // total_size is a free number, not the sum of the files. The first Java test serves 6 + 4
        // = 10 bytes and still expects 42 in its records, which shows that the total is taken from
        // the manifest.
        backend.route("GET", "/v1/manifest/runtime/java17/windows/x64",
                      FakeReply::json({{"metadata", {{"runtime", {{"executable", executable}}}}},
                                       {"files", serveFiles(backend, files)},
                                       {"total_size", 42}}));
    }

private slots:
    void initTestCase() { QVERIFY(backend.start()); }
    void init()
    {
        // The store keeps the path of its folder, so it has to be rebuilt whenever the folder is
        // replaced.
        dir = std::make_unique<QTemporaryDir>();
        store = std::make_shared<LauncherDataStore>(dir->path());
        backend.clearRequests();
    }

    void javaInstallsProbesAndCaches()
    {
        serveJava({{"bin/java.exe", "#!java"}, {"lib/modules", "mods"}});
        int probes = 0;
        JavaRuntimeManager manager(store, RuntimePlatform::current(),
                                   fakeJava(0, "openjdk version \"17.0.2\" 2022-01-18", &probes), apiFactory());
        QList<DownloadTask> records;
        const auto path =
            awaitTask(manager.ensureJava17([&](const DownloadTask &t) { records.append(t); }, AppStrings("en")));
        // The manifest names "bin/java" as the executable while the file served is "bin/java.exe";
        // the installer returns the path of the file that exists.
        QCOMPARE(*path, QDir::toNativeSeparators(store->javaRuntimeDirectory() + "/bin/java.exe"));
        QCOMPARE(statuses(records), QStringList({"queued", "downloading", "verifying", "complete"}));
        QCOMPARE(records.last().currentVersion(), QString("17 windows/x64"));
        QCOMPARE(records.last().totalBytes(), 42);
        records.clear();
        // The second call is answered from the cache: it reports no records and the probe count
        // stays at 1.
        QCOMPARE(awaitTask(manager.ensureJava17([&](const DownloadTask &t) { records.append(t); }, AppStrings("en"))),
                 path);
        QVERIFY2(records.isEmpty(), qPrintable(statuses(records).join(',')));
        QCOMPARE(probes, 1);
        // The cached path counts only while its file exists, so removing the file leads to a
        // second download and a second probe.
        QFile::remove(*path); // gone: a new run downloads it again
        // An empty progress callback is allowed.
        QCOMPARE(awaitTask(manager.ensureJava17({}, AppStrings("en"))), path);
        QCOMPARE(probes, 2);
    }

    void javaFailuresAreReported_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        // Exit code 0 alone is not enough: the version in the output is checked too, and
        // "1.8.0_312" is not 17.
        QTest::newRow("old java") << 0 << "java version \"1.8.0_312\""
                                  << "Downloaded runtime is not Java 17: java version";
        QTest::newRow("exit code") << 1 << "boom"
                                   << "Java 17 validation failed with code 1: boom";
    }
    void javaFailuresAreReported()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, message);
        serveJava({{"bin/java.exe", "x"}});
        JavaRuntimeManager manager(store, RuntimePlatform::current(), fakeJava(exitCode, output), apiFactory());
        QList<DownloadTask> records;
        try {
            awaitTask(manager.ensureJava17([&](const DownloadTask &t) { records.append(t); }, AppStrings("en")));
            QFAIL("no failure");
        } catch (const JavaRuntimeException &error) {
            QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
        }
        // A failure is reported twice, as the exception and as a last record with the same
        // message. A screen that only follows the records still learns of it.
        QCOMPARE(records.last().status(), DownloadStatus::failed);
        QVERIFY(records.last().errorMessage()->startsWith(message));
        // A runtime that failed its probe must not be cached, or the next launch would use it
        // without a check.
        QVERIFY(!manager.cachedJavaPath());
    }

    void manifestPathsAreConfinedBeforeDownloading_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("parent") << "../evil.exe";
        QTest::newRow("absolute") << "/etc/evil";
        QTest::newRow("drive") << "C:/evil";
        // Backslashes count as separators on each platform tested: from "bin" the first ".." leads
        // back to the root and the second one above it.
        QTest::newRow("backslash parent") << "bin\\..\\..\\evil";
    }
    void manifestPathsAreConfinedBeforeDownloading()
    {
        QFETCH(QString, path);
        // One good file is served beside the bad one, to show that a single bad path stops the
        // whole run.
        serveJava({{"bin/java.exe", "x"}, {path, "evil"}});
        JavaRuntimeManager manager(store, RuntimePlatform::current(), fakeJava(0, "openjdk 17.0.1"), apiFactory());
        try {
            awaitTask(manager.ensureJava17({}, AppStrings("en")));
            QFAIL("no failure");
        } catch (const RuntimeManifestException &error) {
            QCOMPARE(error.message(), "Manifest path is not allowed: " + path);
            // Not retryable, because the fault lies in the manifest's content and not in its
            // transfer.
            QVERIFY(!error.retryable());
        }
        // Not even the good file was requested: the paths are checked as a whole before the first
        // download.
        for (const auto &request : backend.requests())
            QVERIFY(!request.path.startsWith("/files/"));
    }

    void realJavaProbePasses()
    {
        // The system's Java 17 behind a script, like the demo runtime.
        const QByteArray script = "#!/bin/sh\nexec " + QByteArray(VELMORO_SYSTEM_JAVA) + " \"$@\"\n";
        // The script keeps the name java.exe because that is the file the installer looks for. It
        // passes its arguments on to the system's Java, whose path is set at build time.
        serveJava({{"bin/java.exe", script}});
        JavaRuntimeManager manager(store, RuntimePlatform::current(), runProcess, apiFactory());
        const auto path = awaitTask(manager.ensureJava17({}, AppStrings("en")));
        // A downloaded file has no execute permission of its own; the installer must set it before
        // the probe can start the script.
        QVERIFY(QFileInfo(*path).isExecutable());
    }

    void clientCleanupKeepsGameData()
    {
        const QString root = store->gameClientDirectory();
        // None of these files is in the manifest, so what survives is decided by the keep rules.
        // Saves, options.txt, its ".bak" and the cache stay, both under game/ and under bin/game/
        // where planted. Being inside game/ is not enough, since options.txt.old goes, and so do
        // extra jars under mods.
        for (const char *file :
             {"mods/extra.jar", "game/saves/w1/level.dat", "game/options.txt.bak", ".cache/blob",
              "game/options.txt.old", "bin/game/saves/keep.dat", "bin/game/options.txt", "bin/mods/stale.jar"})
            writeFile(root + "/" + file, "data");
        serveGameManifest(backend, "1.2.0", serveFiles(backend, {{"bin/Velmoro-client.jar", "jar"}}),
                          {{"entrypoint", {{"jar", "bin/Velmoro-client.jar"}}}});
        auto manager = clientManager();
        QList<DownloadTask> records;
        const auto jar =
            awaitTask(manager->ensureClient([&](const DownloadTask &t) { records.append(t); }, AppStrings("en")));
        QCOMPARE(*jar, QDir::toNativeSeparators(root + "/bin/Velmoro-client.jar"));
        for (const char *kept : {"game/saves/w1/level.dat", "game/options.txt.bak", ".cache/blob",
                                 "bin/game/saves/keep.dat", "bin/game/options.txt"})
            QVERIFY2(QFile::exists(root + "/" + kept), kept);
        for (const char *gone : {"mods/extra.jar", "game/options.txt.old", "bin/mods/stale.jar"})
            QVERIFY2(!QFile::exists(root + "/" + gone), gone);
        // The version is already known in the first record, because the manifest is fetched before
        // anything is reported.
        QCOMPARE(records.first().currentVersion(), QString("1.2.0"));
        QCOMPARE(statuses(records), QStringList({"queued", "downloading", "verifying", "complete"}));
    }

    // The clean-up knows the files by the same key as the check pass, so a
    // second run keeps what the first one installed.
    void clientPathsAreOneKeyForCheckAndCleanup()
    {
        const QByteArray a = "a-bytes", b = "b-bytes", jar = "jar";
        // Called just for its routes. The manifest entries are written by hand below, since their
        // paths need unusual spellings.
        serveFiles(backend, {{"a", a}, {"b", b}, {"jar", jar}});
        const auto entry = [](const char *path, const QByteArray &bytes, const char *route) {
            return nlohmann::ordered_json{{"path", path},
                                          {"size", bytes.size()},
                                          {"sha256", sha256Hex(bytes).toStdString()},
                                          {"download_url", route}};
        };
        // "./lib//a.jar" and "lib\b.jar" stand for lib/a.jar and lib/b.jar. If the clean-up
        // compared the raw spellings with the names on disk, it would take both files for
        // leftovers and delete them.
        serveGameManifest(backend, "5.0",
                          {entry("./lib//a.jar", a, "/files/a"), entry("lib\\b.jar", b, "/files/b"),
                           entry("Velmoro-client.jar", jar, "/files/jar")});
        auto manager = clientManager();
        awaitTask(manager->ensureClient({}, AppStrings("en")));
        backend.clearRequests();
        QList<DownloadTask> records;
        awaitTask(manager->ensureClient([&](const DownloadTask &t) { records.append(t); }, AppStrings("en")));
        // No "downloading" state: the check found each file in place with the right content.
        QCOMPARE(statuses(records), QStringList({"queued", "verifying", "complete"}));
        QCOMPARE(readFile(store->gameClientDirectory() + "/lib/a.jar"), a);
        QCOMPARE(readFile(store->gameClientDirectory() + "/lib/b.jar"), b);
        QCOMPARE(backend.requests().size(), 2); // the manifest only
    }

    // A folder link inside the client folder must not lead a download out.
    void clientFolderLinkOutsideIsRefused()
    {
        const QString outside = dir->filePath("outside");
        // Has the same name as the manifest's file, so a write through the link would show up as
        // changed bytes.
        writeFile(outside + "/a.jar", "victim");
        QVERIFY(QDir().mkpath(store->gameClientDirectory()));
        QVERIFY(QFile::link(outside, store->gameClientDirectory() + "/lib"));
        serveGameManifest(backend, "6.0", serveFiles(backend, {{"lib/a.jar", "evil"}, {"Velmoro-client.jar", "j"}}));
        auto manager = clientManager();
        QList<DownloadTask> records;
        try {
            awaitTask(manager->ensureClient([&](const DownloadTask &t) { records.append(t); }, AppStrings("en")));
            QFAIL("no failure");
        } catch (const DownloadFileException &error) {
            // The message gives the path inside the client folder, as the manifest led to it, and
            // not the place the link points to.
            QCOMPARE(error.message(), "Refused to write outside the install folder: "
                                          + QDir::toNativeSeparators(store->gameClientDirectory() + "/lib/a.jar"));
        }
        QCOMPARE(QDir(outside).entryList(QDir::Files), QStringList{"a.jar"});
        QCOMPARE(readFile(outside + "/a.jar"), QByteArray("victim"));
        // The refusal comes before the request, so no bytes were fetched for this file.
        QCOMPARE(backend.requestsTo("/files/lib/a.jar").size(), 0);
        QCOMPARE(records.last().status(), DownloadStatus::failed);
    }

    // A run killed in the middle of a file left it short under its name
    // (or its working file beside it): the next run finds and replaces it.
    void clientReplacesFilesAKilledRunLeftShort()
    {
        const QByteArray jar = QByteArray("client bytes ").repeated(100);
        const QString root = store->gameClientDirectory();
        // The full file is 13 × 100 = 1300 bytes. The 500 here and the 700 in the working file are
        // correct beginnings, so only a check of size or hash can tell that they are short.
        writeFile(root + "/Velmoro-client.jar", jar.left(500));
        writeFile(root + "/Velmoro-client.jar.part", jar.left(700));
        serveGameManifest(backend, "2.1", serveFiles(backend, {{"Velmoro-client.jar", jar}}));
        auto manager = clientManager();
        awaitTask(manager->ensureClient({}, AppStrings("en")));
        QCOMPARE(readFile(root + "/Velmoro-client.jar"), jar);
        QVERIFY(!QFile::exists(root + "/Velmoro-client.jar.part"));
    }

    void clientCompleteFolderDownloadsNothing()
    {
        serveGameManifest(backend, "2.0", serveFiles(backend, {{"Velmoro-client.jar", "jar"}}));
        auto manager = clientManager();
        awaitTask(manager->ensureClient({}, AppStrings("en")));
        backend.clearRequests();
        QList<DownloadTask> records;
        awaitTask(manager->ensureClient([&](const DownloadTask &t) { records.append(t); }, AppStrings("en")));
        // The first run left a file that matches the manifest, so the second one goes from
        // "queued" straight to "verifying".
        QCOMPARE(statuses(records), QStringList({"queued", "verifying", "complete"}));
        QCOMPARE(backend.requestsTo("/files/Velmoro-client.jar").size(), 0);
    }

    void clientMissingEntrypointFails()
    {
        // A leftover of an earlier install. The new manifest does not list it, so it must not pass
        // for the entrypoint.
        writeFile(store->gameClientDirectory() + "/Velmoro-client.jar", "old");
        serveGameManifest(backend, "3.0", serveFiles(backend, {{"lib/a.jar", "a"}}));
        auto manager = clientManager();
        try {
            awaitTask(manager->ensureClient({}, AppStrings("en")));
            QFAIL("no failure");
        } catch (const GameClientManagerException &error) {
            QCOMPARE(error.message(), QString("Client entrypoint was not downloaded: Velmoro-client.jar"));
        }
        // The clean-up removed the old jar although the run failed, so no outdated client can be
        // started by mistake.
        QVERIFY(!QFile::exists(store->gameClientDirectory() + "/Velmoro-client.jar"));
    }

    void clientManifestFailureHasNoVersion()
    {
        backend.route("GET", "/v1/game/current", FakeReply::text("down", 500));
        auto manager = clientManager();
        QList<DownloadTask> records;
        QVERIFY_THROWS_EXCEPTION(
            RuntimeManifestException,
            awaitTask(manager->ensureClient([&](const DownloadTask &t) { records.append(t); }, AppStrings("en"))));
        // The failed manifest request gives a single record. Its version is empty because the
        // version would have come from that manifest.
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].currentVersion(), QString());
        QCOMPARE(*records[0].errorMessage(),
                 QString("Runtime backend request /v1/game/current returned HTTP 500: down"));
    }

    // Two callers share one run; a cancel ends it at once; a caller who
    // waits for the cancelled run can then start a fresh one.
    void sharedRunsAndCancel()
    {
        FakeReply slow = FakeReply::bytes(QByteArray(1000, 'j'));
        // Sends 10 of the 1000 bytes and then stops, which keeps the run in progress until the
        // cancel arrives.
        slow.stallAfterBodyBytes = 10;
        backend.route("GET", "/slow.jar", slow);
        const QByteArray jar(1000, 'j');
        // Size and hash describe the full 1000 bytes, so the same manifest also suits the complete
        // reply served after the cancel.
        serveGameManifest(backend, "4.0",
                          {{{"path", "Velmoro-client.jar"},
                            {"size", 1000},
                            {"sha256", sha256Hex(jar).toStdString()},
                            {"download_url", "/slow.jar"}}});
        auto manager = clientManager();
        manager->poolOptions.timings.idleLimit = 60s; // a cancel that waited for it is unmistakable
        QList<DownloadTask> first, second;
        auto one = manager->ensureClient([&](const DownloadTask &t) { first.append(t); }, AppStrings("en"));
        // Started before the first call is awaited, so it joins the run in progress. It shares the
        // outcome, but its callback receives no records, as checked below.
        auto two = manager->ensureClient([&](const DownloadTask &t) { second.append(t); }, AppStrings("en"));
        // The timer needs a running event loop, so it fires while the test is waiting for the
        // first task.
        QTimer::singleShot(300, [&] { manager->cancelCurrentDownload(); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(DownloadCancelledException, awaitTask(std::move(one)));
        QVERIFY_THROWS_EXCEPTION(DownloadCancelledException, awaitTask(std::move(two)));
        // 15 seconds is far below the 60-second idle limit, so passing shows that the cancel broke
        // off the stalled transfer and did not wait for the limit.
        QVERIFY(clock.elapsed() < 15000);
        QVERIFY(second.isEmpty());
        QCOMPARE(first.last().status(), DownloadStatus::cancelled);
        // Progress goes back to zero although some bytes had arrived.
        QCOMPARE(first.last().progress(), 0.0);
        // Waits until the cancelled run has fully ended; a call made sooner could join that run
        // and be cancelled with it.
        awaitTask(manager->waitForIdle());
        backend.route("GET", "/slow.jar", FakeReply::bytes(jar));
        QVERIFY(awaitTask(manager->ensureClient({}, AppStrings("en"))).has_value());
        // The working file of the cancelled run is gone once the fresh run has finished.
        QVERIFY(!QFile::exists(store->gameClientDirectory() + "/Velmoro-client.jar.part"));
    }

    void facadeRefusesWorkBeforeBind()
    {
        DesktopPlatformBootstrap facade;
        QList<DownloadTask> records;
        try {
            awaitTask(facade.ensureGameClient([&](const DownloadTask &t) { records.append(t); }, AppStrings("en")));
            QFAIL("no failure");
        } catch (const StateError &error) {
            QCOMPARE(QString(error.what()), QString("Bad state: DesktopPlatformBootstrap.bind() was not called."));
            QCOMPARE(error.message(), QString("DesktopPlatformBootstrap.bind() was not called."));
        }
        // The refusal comes before the first record, so a caller must handle the exception and
        // cannot rely on a "failed" state.
        QVERIFY(records.isEmpty());
        // Cancelling and clearing are allowed before bind(): with nothing to act on they return
        // without an exception, unlike the install call above.
        facade.cancelClientDownload();
        facade.clearRuntimeCache();
        facade.bind(store);
        auto *runtime = facade.javaRuntime();
        // A second bind() with another store leaves the first Java installer in place, so pointers
        // handed out earlier stay valid.
        facade.bind(std::make_shared<LauncherDataStore>(dir->path() + "/other"));
        QCOMPARE(facade.javaRuntime(), runtime);
        facade.cancelClientDownload();
    }
};

QTEST_GUILESS_MAIN(InstallerTest)
#include "test_installers.moc"
