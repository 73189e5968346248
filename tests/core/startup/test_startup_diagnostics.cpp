// The start-up log: line format, header, folder fallbacks, readiness file, error hooks.
#include "core/startup/startup_diagnostics.h"
#include "platform/fakes/fake_environment.h"
#include "platform/process_info.h"
#include "startup_log_reader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;
using velmoro::testing::FakeEnvironment;
using velmoro::testing::startupLogLines;
using velmoro::testing::withoutStamp;

namespace {

// The microseconds are added going forward in time, also before 1970: -1 second and 500
// microseconds is 23:59:59.000500 on the last day of 1969.
std::chrono::system_clock::time_point utcTime(qint64 secondsSinceEpoch, qint64 micros)
{
    return std::chrono::system_clock::time_point(std::chrono::seconds(secondsSinceEpoch)
                                                 + std::chrono::microseconds(micros));
}

// Holds the callbacks until a test calls frame(), so the state before the first frame can be
// checked as well as the state after it.
class FrameQueue final : public PostFrameScheduler {
public:
    std::vector<std::function<void()>> callbacks;
    void addPostFrameCallback(std::function<void()> callback) override { callbacks.push_back(std::move(callback)); }
    void frame()
    {
        // The list is moved out before it is run. A callback that registers another one then adds
        // to the fresh list, which waits for the next frame, and does not disturb this loop. The
        // clear() is there because a moved-from vector has unspecified content.
        auto pending = std::move(callbacks);
        callbacks.clear();
        for (auto &callback : pending)
            callback();
    }
};

} // namespace

class StartupDiagnosticsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QString logPath() const { return velmoro::testing::startupLogPath(m_home.path()); }
    void startLog(const QStringList &arguments = {})
    {
        StartupDiagnostics::initialize(arguments, FakeEnvironment().set(QStringLiteral("LOCALAPPDATA"), m_home.path()));
    }

private slots:
    // Runs after each test and each data row. StartupDiagnostics keeps its state for the whole
    // process and ignores a second initialize(), so without the reset later tests would go on with
    // the first log. The reset comes before the file is removed.
    void cleanup()
    {
        StartupDiagnostics::resetForTests();
        QFile::remove(logPath());
    }

    void timestampFormat_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("expected");
        // 2026-03-01T09:15:42Z
        QTest::newRow("micros shown") << qint64(1772356542) << qint64(318204) << "2026-03-01T09:15:42.318204Z";
        // The fraction has three digits when the microseconds are whole milliseconds, zero
        // included, and six otherwise: 318000 gives .318, while 7 gives .000007.
        QTest::newRow("whole milliseconds") << qint64(1772356542) << qint64(318000) << "2026-03-01T09:15:42.318Z";
        QTest::newRow("zero fraction") << qint64(1772356542) << qint64(0) << "2026-03-01T09:15:42.000Z";
        QTest::newRow("micros only") << qint64(1772356542) << qint64(7) << "2026-03-01T09:15:42.000007Z";
        QTest::newRow("leap day") << qint64(1709251199) << qint64(999999) << "2024-02-29T23:59:59.999999Z";
        QTest::newRow("before 1970") << qint64(-1) << qint64(500) << "1969-12-31T23:59:59.000500Z";
    }
    void timestampFormat()
    {
        QFETCH(qint64, seconds);
        QFETCH(qint64, micros);
        QFETCH(QString, expected);
        QCOMPARE(StartupDiagnostics::formatTimestamp(utcTime(seconds, micros)), expected);
    }

    void argumentSummary_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList() << "(none)";
        QTest::newRow("options and a link")
            << QStringList{"--messenger-window", "--dialog-id=42", "velmoro://friends?invite=secret"}
            << "--messenger-window, --dialog-id, (link)";
        // An option is cut at its first "=", so "--notification-file=/tmp/a=b.json" leaves just
        // the name. Paths and ids stay out of the log.
        QTest::newRow("values never shown")
            << QStringList{"--bootstrap-ready-file=C:\\Users\\x\\ready.json", "--notification-file=/tmp/a=b.json"}
            << "--bootstrap-ready-file, --notification-file";
        // Whatever does not begin with two dashes is reported as "(link)", even a single-dash
        // option or an empty argument, so unknown text is not copied into the log.
        QTest::newRow("stray word and single dash") << QStringList{"hello", "-v", ""} << "(link), (link), (link)";
    }
    void argumentSummary()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(StartupDiagnostics::safeArgumentSummary(arguments), expected);
    }

    void logDirectoryFallbacks_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("expectedBase");
        // The value is trimmed, so " /l " becomes "/l", and LOCALAPPDATA is preferred even though
        // HOME is set.
        QTest::newRow("LOCALAPPDATA first") << QStringList{"LOCALAPPDATA= /l ", "HOME=/h"} << "/l";
        QTest::newRow("names without case") << QStringList{"LocalAppData=/l"} << "/l";
        QTest::newRow("blank LOCALAPPDATA, HOME")
            << QStringList{"LOCALAPPDATA=  ", "HOME=/h", "USERPROFILE=/u"} << "/h";
        QTest::newRow("HOME unset, USERPROFILE") << QStringList{"LOCALAPPDATA=", "USERPROFILE=/u"} << "/u";
        // Blank values are not treated alike. A blank LOCALAPPDATA passes on to HOME, but a blank
        // HOME ends the search at the temporary folder, although USERPROFILE is set; USERPROFILE
        // is used when HOME is unset.
        QTest::newRow("blank HOME does not fall through")
            << QStringList{"HOME=  ", "USERPROFILE=/u"} << QDir::tempPath();
        QTest::newRow("nothing set") << QStringList() << QDir::tempPath();
    }
    void logDirectoryFallbacks()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, expectedBase);
        QCOMPARE(StartupDiagnostics::logDirectory(FakeEnvironment(entries)),
                 QDir(expectedBase).filePath("Velmoro/logs"));
    }

    void systemEnvironmentTellsEmptyFromUnset()
    {
        qputenv("VELMORO_TEST_VARIABLE", "");
        // A null QString equals an empty one, so this comparison accepts any empty value but not
        // nullopt, which is what an unset variable gives.
        QCOMPARE(systemEnvironment().value(QStringLiteral("VELMORO_TEST_VARIABLE")), std::optional<QString>(QString()));
        QCOMPARE(systemEnvironment().value(QStringLiteral("VELMORO_TEST_UNSET_VARIABLE")), std::nullopt);
    }

    void recordBeforeInitializeDoesNothing()
    {
        // startLog() has not been called, and cleanup() has reset whatever an earlier test set up,
        // so there is no log to write to.
        StartupDiagnostics::record(QStringLiteral("dropped"));
        QVERIFY(!StartupDiagnostics::isLogging());
        QVERIFY(!QFile::exists(logPath()));
    }

    void initializeWritesHeaderOnce()
    {
        startLog({"--messenger-window", "--dialog-id=42", "velmoro://join?inviteId=1"});
        // The second start is ignored. The log holds the four header lines of the first one, with
        // its arguments, and then "after", which makes five.
        startLog({"--other"});
        StartupDiagnostics::record(QStringLiteral("after"));
        const QStringList lines = velmoro::testing::startupLogMessages(logPath());
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], "=== Launcher process started ===");
        QCOMPARE(lines[1], "PID: " + QString::number(currentProcessId()));
        QVERIFY(lines[2].startsWith("OS: " + operatingSystemName() + " "));
        QCOMPARE(lines[3], "Arguments: --messenger-window, --dialog-id, (link)");
        QCOMPARE(lines[4], "after");
    }

    void logFolderThatCannotBeCreatedTurnsLoggingOff()
    {
        // A plain file stands where the base folder should be, so "Velmoro/logs" cannot be created
        // below it. The record() at the end must simply return.
        QFile blocker(m_home.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        StartupDiagnostics::initialize({}, FakeEnvironment().set("LOCALAPPDATA", blocker.fileName()));
        QVERIFY(!StartupDiagnostics::isLogging());
        StartupDiagnostics::record(QStringLiteral("nothing"));
    }

    // The folder is there but the log cannot be opened (a folder stands in its place).
    void logFileThatCannotBeOpenedTurnsLoggingOff()
    {
        // Uses a home of its own because a folder takes the log's name here. QFile::remove() in
        // cleanup() does not delete folders, so in m_home it would stay in the way of later tests.
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath("Velmoro/logs/launcher-startup.log"));
        StartupDiagnostics::initialize({}, FakeEnvironment().set("LOCALAPPDATA", home.path()));
        QVERIFY(!StartupDiagnostics::isLogging());
        StartupDiagnostics::record(QStringLiteral("nothing"));
    }

    void errorRecordKeepsTraceUnstamped()
    {
        startLog();
        StartupDiagnostics::recordError("Context", "boom", "frame one\nframe two\n");
        // Counted from the end, since the header lines come first. Only the message line has a
        // stamp; the trace follows line by line, and its final newline adds no further line.
        const QStringList lines = startupLogLines(logPath());
        QCOMPARE(withoutStamp(lines.at(lines.size() - 3)), "Context: boom");
        QCOMPARE(lines.at(lines.size() - 2), "frame one");
        QCOMPARE(lines.last(), "frame two");
    }

    void readinessFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expectedFile"); // relative to the temp dir; empty: none written
        // %1 stands for the temporary folder, which does not exist until the test itself runs and
        // fills it in.
        QTest::newRow("nested folder created")
            << QStringList{"--bootstrap-ready-file=%1/a/b/ready.json"} << "a/b/ready.json";
        QTest::newRow("first option wins")
            << QStringList{"--bootstrap-ready-file=%1/first.json", "--bootstrap-ready-file=%1/second.json"}
            << "first.json";
        QTest::newRow("empty value") << QStringList{"--bootstrap-ready-file="} << "";
        QTest::newRow("blank value") << QStringList{"--bootstrap-ready-file=   "} << "";
        QTest::newRow("no option") << QStringList{"--messenger-window"} << "";
    }
    void readinessFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expectedFile);
        QTemporaryDir dir;
        for (QString &argument : arguments)
            argument = argument.arg(dir.path());
        startLog();
        FrameQueue frames;
        StartupDiagnostics::registerFirstFrameSignal(arguments, frames);
        // Registering must not write anything yet: a readiness file that appeared before the first
        // frame would announce the window too early.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        frames.frame();
        const QStringList log = startupLogLines(logPath());
        // The frame is logged once in each row, also when no readiness file was asked for.
        QCOMPARE(log.filter(QRegularExpression("\\] First frame rendered$")).size(), 1);
        if (expectedFile.isEmpty()) {
            QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
            return;
        }
        QFile file(dir.filePath(expectedFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // The whole file is one JSON line with a fixed order of keys and a line end. The pid is
        // this process's own, and the time may have three or six digits after the point, as
        // formatTimestamp gives it.
        const QRegularExpression shape(QStringLiteral("^\\{\"schemaVersion\":1,\"pid\":%1,\"readyAt\":\"\\d{4}-\\d\\d-"
                                                      "\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?Z\"\\}\\n$")
                                           .arg(currentProcessId()));
        QVERIFY2(shape.match(QString::fromUtf8(content)).hasMatch(), content.constData());
        QCOMPARE(withoutStamp(log.last()), "Bootstrap readiness signal written");
        QCOMPARE(QDir(dir.path()).entryList({"second.json"}, QDir::Files), QStringList());
    }

    // A file or a link left by an earlier start is replaced, never written
    // through, and nothing is left beside the file.
    void readinessFileReplacesWhatIsThere()
    {
        QTemporaryDir dir;
        QFile elsewhere(dir.filePath("elsewhere.txt"));
        QVERIFY(elsewhere.open(QIODevice::WriteOnly));
        elsewhere.write("keep");
        elsewhere.close();
        QFile stale(dir.filePath("stale.json"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("old");
        stale.close();
        // The option will name this link. Writing through it would overwrite elsewhere.txt, whose
        // content is checked at the end.
        QVERIFY(QFile::link(elsewhere.fileName(), dir.filePath("linked.json")));
        startLog();
        for (const QString name : {"stale.json", "linked.json"}) {
            StartupDiagnostics::signalFirstFrame({"--bootstrap-ready-file=" + dir.filePath(name)});
            const QFileInfo written(dir.filePath(name));
            // isFile() follows links, so isSymLink() is needed as well to show that the link
            // itself was replaced by a regular file.
            QVERIFY(written.isFile() && !written.isSymLink());
            QFile file(written.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().startsWith("{\"schemaVersion\":1,"));
        }
        QVERIFY(elsewhere.open(QIODevice::ReadOnly));
        QCOMPARE(elsewhere.readAll(), QByteArray("keep"));
        // Hidden entries are listed too, so a temporary file left behind under a dot name would
        // show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 (QStringList{"elsewhere.txt", "linked.json", "stale.json"}));
    }

    void unwritableReadinessFileIsLogged()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        startLog();
        // "blocker" is a plain file, so no folder can be made for ready.json. The failure becomes
        // the last line of the log and does not reach the caller.
        StartupDiagnostics::signalFirstFrame({"--bootstrap-ready-file=" + dir.filePath("blocker/ready.json")});
        QVERIFY(
            withoutStamp(startupLogLines(logPath()).last()).startsWith("Unable to write bootstrap readiness signal: "));
    }

    void errorHandlersInstalledOnceAndChained()
    {
        startLog();
        // Static because the handler below is passed as a plain function pointer, and a lambda
        // that captures a local variable cannot become one.
        static QStringList previousSaw;
        // Installed first, so that it is the handler which installErrorHandlers() finds in place
        // and has to pass messages on to.
        qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { previousSaw.append(message); });
        StartupDiagnostics::installErrorHandlers();
        // The second call must change nothing. Were the handler installed again, the message could
        // be logged twice or be passed back to the handler itself.
        StartupDiagnostics::installErrorHandlers();
        qCritical("broken widget");
        // Puts Qt's default handler back before the checks, so that their own output and the later
        // tests do not go through the handlers set up here.
        qInstallMessageHandler(nullptr);
        const QStringList log = startupLogLines(logPath());
        QCOMPARE(log.filter("Qt error handlers installed").size(), 1);
        QCOMPARE(log.filter(QRegularExpression("\\] Qt framework error: broken widget$")).size(), 1);
        QCOMPARE(previousSaw, QStringList{"broken widget"});
    }
};

QTEST_GUILESS_MAIN(StartupDiagnosticsTest)
#include "test_startup_diagnostics.moc"
