// The runner started in each window mode: readiness file, start-up log, hand-off file.
#include "core/startup/notification_hand_off.h"
#include "platform/fakes/fake_environment.h"
#include "startup_log_reader.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the runner as a child process and judges it from outside, by the files it writes, deletes
// or leaves alone. The path helpers derive from m_root, and start puts the same folders into the
// child's environment, so both sides look in the same places. A test calls start, then
// expectReady, and stops the child before it examines the log as a whole.
class ProcessModesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString tempFolder() const { return m_root.filePath("tmp"); }
    QString runtimeFolder() const { return m_root.filePath("run"); }
    // Where a window of ours writes a toast's hand-off file for the child.
    QString handOffFolder() const
    {
#ifdef Q_OS_WIN
        return tempFolder();
#else
        // The fake environment holds just the runtime folder, with the value start gives the
        // child, so both work out the hand-off folder from the same setting.
        return velmoro::notificationHandOffFolder(
            velmoro::testing::FakeEnvironment({"XDG_RUNTIME_DIR=" + runtimeFolder()}, Qt::CaseSensitive));
#endif
    }
    QString readyFile() const
    {
        // The init step does not create the bootstrap folder, so the file can appear only if the
        // child makes its folder too.
        return m_root.filePath("bootstrap/ready-1-2.json");
    }
    QString logFile() const
    {
        return velmoro::testing::startupLogPath(m_root.filePath("local"));
    }

    void start(QProcess &process, QStringList arguments)
    {
        // The system environment is the base, so library paths and the like still reach the child;
        // the entries below replace what would lead to the user's own folders or need a display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", m_root.filePath("home"));
        environment.insert("LOCALAPPDATA", m_root.filePath("local"));
        environment.insert("TMPDIR", tempFolder());
        environment.insert("TMP", tempFolder());
        environment.insert("TEMP", tempFolder());
        environment.insert("XDG_RUNTIME_DIR", runtimeFolder());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Appended after the test's own arguments, which is why the expected summaries end with
        // --bootstrap-ready-file.
        arguments.append("--bootstrap-ready-file=" + readyFile());
        process.start(QStringLiteral(VELMORO_RUNNER_PATH), arguments);
        QVERIFY(process.waitForStarted(5000));
    }

    // The log lines of this run, without their stamps.
    QStringList logMessages() const
    {
        return velmoro::testing::startupLogMessages(logFile());
    }

    void stop(QProcess &process)
    {
        // Killing gives the child no chance to finish anything, so whatever a test checks
        // afterwards must already have been written.
        process.kill();
        process.waitForFinished(5000);
    }

    void expectReady(QProcess &process)
    {
        // The wait also ends when the child exits, so an early crash fails at once instead of
        // after 20 seconds; the next check tells the two endings apart.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(readyFile()) || process.state() == QProcess::NotRunning, 20000);
        QVERIFY2(QFile::exists(readyFile()), "no readiness file");
        QFile file(readyFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject ready = QJsonDocument::fromJson(file.readAll()).object();
        // QJsonObject returns its keys sorted, so the list is alphabetical, and an extra key fails
        // as well as a missing one.
        QCOMPARE(ready.keys(), (QStringList{"pid", "readyAt", "schemaVersion"}));
        QCOMPARE(ready.value("pid").toInteger(), process.processId());
        QCOMPARE(ready.value("schemaVersion").toInt(), 1);
    }

private slots:
    void init()
    {
        // One m_root serves the whole run. A readiness file left by the previous row would satisfy
        // expectReady before the new child had done anything.
        QDir(m_root.path()).removeRecursively();
        QDir().mkpath(tempFolder());
        // A runtime folder is the user's alone, as the system makes it.
        QDir().mkpath(runtimeFolder());
        QFile::setPermissions(runtimeFolder(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void mainAndMessengerWindows_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("summary");
        // The summary keeps option names but drops values: the link becomes "(link)" and
        // --dialog-id=5 becomes --dialog-id.
        QTest::newRow("main") << QStringList{"velmoro://friends?invite=secret"} << "(link), --bootstrap-ready-file";
        QTest::newRow("messenger") << QStringList{"--messenger-window", "--dialog-id=5"}
                                   << "--messenger-window, --dialog-id, --bootstrap-ready-file";
    }
    void mainAndMessengerWindows()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, summary);
        QProcess process;
        start(process, arguments);
        expectReady(process);
        // The file can exist before its log line does, so the line is awaited before the child is
        // killed.
        QTRY_VERIFY(logMessages().contains("Bootstrap readiness signal written"));
        stop(process);
        const QStringList log = logMessages();
        QCOMPARE(log.value(0), "=== Launcher process started ===");
        QCOMPARE(log.value(3), "Arguments: " + summary);
        const QStringList order{"Qt error handlers installed", "Qt application initialised",
                                "Main user interface started", "First frame rendered",
                                "Bootstrap readiness signal written"};
        // A missing message has index -1 and fails against this start value. Positions 4, 6, 9
        // pass, while 4, 9, 6 fail at the third message.
        qsizetype last = -1;
        for (const QString &message : order) {
            const qsizetype at = log.indexOf(message);
            QVERIFY2(at > last, qPrintable(message));
            last = at;
        }
        QVERIFY(!log.join('\n').contains("secret"));
        // The session's background checks cannot reach the built-in services from here.
        QStringList failures = log.filter("failed");
        failures.removeIf([](const QString &line) { return line.contains("Could not reach"); });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    }

    void notificationWindowReadsAndDeletesItsFile()
    {
        // Written as a main window writes it: the reader accepts the same folder.
        QString error;
        const std::optional<QString> handOff =
            velmoro::writeNotificationFile(handOffFolder(), velmoro::notificationHandOffName(77, 1772356542318204),
                                           velmoro::notificationHandOffContent(3, "Ann", "hello"), &error);
        QVERIFY2(handOff, qPrintable(error));
        QVERIFY(QFile::exists(*handOff));
        QProcess process;
        start(process, {"--notification-window", "--notification-file=" + *handOff});
        expectReady(process);
        // Checked without a wait: the child must have deleted the file by the time it signals
        // readiness.
        QVERIFY(!QFile::exists(*handOff));
        stop(process);
        QVERIFY(logMessages().contains("Notification window user interface started"));
    }

    void notificationWindowLeavesOtherFilesAlone()
    {
        const QString other = m_root.filePath("home/velmoro-notification-1-2.json");
        QDir().mkpath(m_root.filePath("home"));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{}");
        file.close();
        QProcess process;
        start(process, {"--notification-window", "--notification-file=" + other});
        // Being handed a file it must not touch may not keep the window from starting either.
        expectReady(process);
        stop(process);
        QVERIFY(QFile::exists(other));
    }
};

QTEST_GUILESS_MAIN(ProcessModesTest)
#include "test_process_modes.moc"
