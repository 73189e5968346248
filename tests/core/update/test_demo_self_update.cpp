// End to end on Linux: the demo services offer a ZIP update; the manager
// downloads and verifies it and the real self-updater replaces a temporary
// installation and starts its launcher again.
#include "core/install/launcher_data_store.h"
#include "core/update/launcher_update_manager.h"

#include "platform/process_exit.h"

#include "await_task.h"
#include "demo_services_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;

// Runs a whole update against a separate services process: the manager fetches the offered
// package, hands over to the self-updater and asks to exit, and the replaced launcher is then
// started again. Everything lives in one temporary folder, and a short sleep process plays the
// launcher that has to end first.
class DemoSelfUpdateTest : public QObject {
    Q_OBJECT

private slots:
    void demoPackageIsAppliedAndLauncherRestarted();
};

void DemoSelfUpdateTest::demoPackageIsAppliedAndLauncherRestarted()
{
    QTemporaryDir dir;
    // The "runner" the demo packages: it notes its start beside itself.
    const QString runner = dir.filePath("demo-runner");
    QFile script(runner);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The marker is written to the folder of the copy that runs, so install/started appears only
    // when the installed launcher was started.
    script.write("#!/bin/sh\necho restarted > \"$(dirname \"$0\")/started\"\n");
    script.close();
    // QFile::copy takes the permissions along, so the installed copy is executable too.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    const QString install = dir.filePath("install");
    QDir().mkpath(install);
    QVERIFY(QFile::copy(runner, install + "/velmoro_launcher"));

    QProcess services;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELMORO_DEMO_LAUNCHER_UPDATE", runner);
    services.setProcessEnvironment(environment);
    // Port 0 lets the system choose a free port. The real address is therefore read from the first
    // line the process prints.
    services.start(QStringLiteral(VELMORO_DEMO_SERVICES_PROGRAM), {"--port", "0", "--data", dir.filePath("demo-data")});
    QVERIFY(services.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(services.canReadLine(), 10000);
    const auto match = QRegularExpression("http://127\\.0\\.0\\.1:\\d+").match(QString::fromUtf8(services.readLine()));
    QVERIFY(match.hasMatch());
    const QUrl base(match.captured(0));

    QProcess running; // stands for the launcher process the script waits for
    running.start("/bin/sleep", {"1"});
    QVERIFY(running.waitForStarted());
    LauncherSelfUpdater::Environment self;
    self.executablePath = install + "/velmoro_launcher";
    self.processId = running.processId();
    self.temporaryFolder = dir.filePath("tmp");
    QDir().mkpath(self.temporaryFolder);
    QList<int> exits;
    // Records the exit request, which would otherwise end the test process itself.
    platform::setProcessExitHandler([&](int code) { exits << code; });
    LauncherUpdateManager manager(
        std::make_shared<LauncherDataStore>(dir.filePath("data")), LauncherSelfUpdater(self),
        RuntimePlatform::current(), [base] { return std::make_unique<LauncherUpdateApi>(base); },
        [] { return QStringLiteral("1.0.0"); });
    velmoro::testing::awaitTask(manager.checkDownloadAndInstall({}, {}, AppStrings("en")));
    // Removed before the local list goes out of scope, since the handler refers to it.
    platform::setProcessExitHandler({});
    QCOMPARE(exits, QList<int>{0});

    // The replacement goes on after the manager has finished, so the result is polled for up to 15
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(QFile::exists(install + "/started"), true, 15000);
    // This file comes with the package and shows that the update was unpacked, not just the old
    // launcher restarted.
    QVERIFY(QFile::exists(install + "/DEMO-UPDATE.txt"));
    running.waitForFinished();
    velmoro::testing::stopDemoServices(services);
}

QTEST_GUILESS_MAIN(DemoSelfUpdateTest)
#include "test_demo_self_update.moc"
