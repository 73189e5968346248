// The stand-in client honours the boundary the launcher relies on: it reads
// its options and auth file, saves a screenshot the gallery can list, prints
// what it is told and exits with the chosen code.
#include "await_task.h"
#include "core/install/screenshot_gallery_service.h"
#include "velmoro_standin_client.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace velmoro;

class StandInClientTest : public QObject {
    Q_OBJECT
private slots:
    void runsWithTheLauncherBoundary()
    {
        QTemporaryDir dir;
        const QString auth = dir.filePath("auth.json");
        QFile authFile(auth);
        QVERIFY(authFile.open(QIODevice::WriteOnly));
        authFile.write(R"({"schemaVersion":1,"username":"ann","userId":"7","accessToken":"t0k"})");
        // Closing flushes the buffered JSON to disk; the child opens the file by its path.
        authFile.close();
        const QString shots = dir.filePath("shots");

        QProcess java;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable holds a backslash and an n, not a line break; the output check below
        // expects the client to have turned them into one.
        env.insert("VELMORO_STANDIN_STDOUT", "line one\\nline two");
        env.insert("VELMORO_STANDIN_STDERR", "OpenGL error");
        env.insert("VELMORO_STANDIN_EXIT", "3");
        env.insert("VELMORO_STANDIN_RUN_MS", "0");
        env.insert("VELMORO_STANDIN_SCREENSHOT", "1");
        env.insert("VELMORO_STANDIN_REPORT", dir.filePath("report.json"));
        java.setProcessEnvironment(env);
        java.setWorkingDirectory(dir.path());
        // Java takes the -D options only before -jar; everything after the jar's path goes to the
        // client itself.
        java.start(VELMORO_SYSTEM_JAVA, {"-Dvelmoro.screenshotsDir=" + shots, "-Dvelmoro.language=uk_UA", "-jar",
                                         VELMORO_STANDIN_CLIENT_JAR, "--velmoroAuthFile", auth, "--velmoroGameId", "g1",
                                         "--velmoroGameTitle", "Castle", "--width", "8", "--height", "6"});
        QVERIFY(java.waitForFinished(30000));
        QCOMPARE(java.exitCode(), 3);
        const QString out = QString::fromUtf8(java.readAllStandardOutput());
        QVERIFY(out.contains("line one\nline two\n"));
        // The access token from the auth file must not show up in the printed output.
        QVERIFY(!out.contains("t0k"));
        QVERIFY(QString::fromUtf8(java.readAllStandardError()).contains("OpenGL error"));

        QFile reportFile(dir.filePath("report.json"));
        QVERIFY(reportFile.open(QIODevice::ReadOnly));
        const QJsonObject report = QJsonDocument::fromJson(reportFile.readAll()).object();
        QVERIFY(report["auth"].toString().contains("\"accessToken\":\"t0k\""));
        QCOMPARE(report["language"].toString(), QString("uk_UA"));

        // The gallery is given only the directory, so size, game id and title must come from what
        // the client left there.
        ScreenshotGalleryService gallery(shots);
        const auto list = velmoro::testing::awaitTask(gallery.loadScreenshots());
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].width(), 8);
        QCOMPARE(list[0].height(), 6);
        QCOMPARE(list[0].gameId(), std::optional<QString>("g1"));
        QCOMPARE(list[0].gameTitle(), std::optional<QString>("Castle"));
    }
};

QTEST_GUILESS_MAIN(StandInClientTest)
#include "test_standin_client.moc"
