// Starting processes: a start ends as soon as the system has started the
// program or refused it, for attached and detached starts and the runner.
#include "core/launch/process_runner.h"
#include "platform/process_start.h"

#include "await_task.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmoro;
using namespace std::chrono_literals;

class ProcessStartTest : public QObject {
    Q_OBJECT
private slots:
    void startedProgramRuns()
    {
        QProcess process;
        process.setProgram("/bin/sh");
        process.setArguments({"-c", "echo $$"});
        const auto start = testing::awaitTask(platform::startProcess(process, QIODevice::ReadOnly));
        QVERIFY(start.started);
        QVERIFY(start.error.isEmpty());
        // The program names itself: the process may have ended (id 0) by now,
        // and a wait for an ended process answers false.
        QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(5000));
        QCOMPARE(process.readAllStandardOutput().trimmed().toLongLong(), start.processId);
    }

    void refusalIsReportedAtOnce_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing path") << "/nonexistent/velmoro-tool";
        QTest::newRow("missing name") << "velmoro-no-such-tool";
        QTest::newRow("not executable") << "plain-file";
        QTest::newRow("a folder") << "folder";
    }
    void refusalIsReportedAtOnce()
    {
        QFETCH(QString, program);
        QTemporaryDir dir;
        QFile plain(dir.filePath("plain-file"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("#!/bin/sh\nexit 0\n");
        plain.close();
        QDir(dir.path()).mkdir("folder");
        if (!program.startsWith('/') && QFile::exists(dir.filePath(program)))
            program = dir.filePath(program);

        QElapsedTimer clock;
        clock.start();
        QProcess process;
        process.setProgram(program);
        // A bound of a minute: a refusal that sat out the wait is unmistakable, a loaded machine is not.
        const auto start = testing::awaitTask(platform::startProcess(process, QIODevice::ReadOnly, 60s));
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!start.started);
        QVERIFY(!start.error.isEmpty());
        QCOMPARE(process.state(), QProcess::NotRunning);

        QProcess detached;
        detached.setProgram(program);
        const auto detachedStart = platform::startDetached(detached);
        QVERIFY(!detachedStart.started);
        QVERIFY(!detachedStart.error.isEmpty());
        const auto spawned = platform::spawnDetached(program, {});
        QVERIFY(!spawned.started);
        QVERIFY(!spawned.error.isEmpty());

        clock.restart();
        try {
            testing::awaitTask(runProcess(program, {}, {}, 10s));
            QFAIL("the runner ran a program that cannot start");
        } catch (const ProcessStartException &e) {
            QVERIFY2(clock.elapsed() < platform::processStartBound.count() * 4 / 5,
                     qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(e.message(), start.error);
        }
    }

    // A program that has already ended when the runner gets to wait for it
    // (here the event loop is held until it has) has finished: its result, not
    // a time-out.
    void programEndedBeforeTheWaitIsItsResult()
    {
        for (const int exitCode : {0, 3}) {
            QTimer::singleShot(0, [] { QThread::msleep(300); });
            const ProcessResult result = testing::awaitTask(
                runProcess("/bin/sh", {"-c", QStringLiteral("echo done; exit %1").arg(exitCode)}, {}, 10s));
            QCOMPARE(result.exitCode, exitCode);
            QCOMPARE(result.standardOutput, QStringLiteral("done\n"));
        }
    }

    void detachedStartGivesItsProcessId()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath("ran");
        QProcess process;
        process.setProgram("/bin/sh");
        process.setArguments({"-c", "echo $$ > \"$0\"", marker});
        const auto start = platform::startDetached(process);
        QVERIFY(start.started);
        QTRY_VERIFY(QFile(marker).size() > 0);
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed().toLongLong(), start.processId);
    }

    // A spawned window gets our arguments and environment, runs in a session
    // of its own (detached, as a forked start is), and once it ends it is
    // reaped: no zombie of ours stays behind.
    void spawnedProgramIsDetached()
    {
        QTemporaryDir dir;
        const QString report = dir.filePath("report");
        qputenv("VELMORO_SPAWN_PROBE", "kept");
        const auto start = platform::spawnDetached(
            "sh",
            {"-c", "printf '%s|%s|%s' \"$1\" \"$VELMORO_SPAWN_PROBE\" \"$(cut -d' ' -f6 /proc/$$/stat)\" > \"$0\"",
             report, "two words"});
        qunsetenv("VELMORO_SPAWN_PROBE");
        QVERIFY2(start.started, qPrintable(start.error));
        QTRY_VERIFY(QFile(report).size() > 0);
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The session is the program's own: its leader is the program.
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("two words|kept|%1").arg(start.processId));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(start.processId)), 10000);
    }

    // The system may refuse the thread that waits for a spawned program (here
    // every new thread's stack is larger than the address space): the start
    // still stands and the process goes on. Tried in a child of ours, so no
    // thread of the test meets the refusal.
    void spawnOutlivesARefusedWaitingThread()
    {
        const pid_t child = ::fork();
        if (child == 0) {
            // Whatever happens ends the child here, never back in the test runner.
            ::signal(SIGABRT, SIG_DFL);
            try {
                pthread_attr_t huge;
                ::pthread_attr_init(&huge);
                ::pthread_attr_setstacksize(&huge, std::size_t(1) << 47);
                ::pthread_setattr_default_np(&huge);
                try {
                    std::thread([] {}).join();
                    ::_exit(4); // threads still start: nothing to show here
                } catch (const std::system_error &) {}
                ::_exit(platform::spawnDetached("/bin/true", {}).started ? 0 : 3);
            } catch (...) {
                ::_exit(5);
            }
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
            QSKIP("this system starts a thread whatever its stack size");
        QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // A fork shares our pages copy-on-write, so every page we write after it
    // faults; a spawn shares our memory only until the program runs.
    void spawnLeavesNoFaultOnOurPages()
    {
        const std::size_t pageSize = std::size_t(::sysconf(_SC_PAGESIZE));
        const std::size_t pages = (32u << 20) / pageSize;
        std::vector<char> heap(pages * pageSize, 1);
        const auto minorFaults = [] {
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            return usage.ru_minflt;
        };
        const auto start = platform::spawnDetached("true", {});
        QVERIFY2(start.started, qPrintable(start.error));
        const long before = minorFaults();
        for (std::size_t page = 0; page < pages; ++page)
            heap[page * pageSize] = char(page);
        const long faults = minorFaults() - before;
        QVERIFY2(faults < long(pages / 8), qPrintable(QStringLiteral("%1 faults on %2 pages").arg(faults).arg(pages)));
    }
};

QTEST_GUILESS_MAIN(ProcessStartTest)
#include "test_process_start.moc"
