// Failure diagnosis: classification rules and their order, status texts, the
// log tail, the adapter probe (with a stand-in probe process) and the block
// appended to the game log.
#include "await_task.h"
#include "core/launch/game_client_failure_diagnostics.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;
using Kind = GameClientFailureKind;

// Checks how the launcher explains a failed game start, by feeding exit codes, output text and
// adapter facts to the diagnostics and comparing the answers. The classification rows need no
// process: each one names a simulated machine, which is turned into adapter facts just before the
// call. The later tests run the whole path, in which a shell script plays the adapter probe, its
// output is parsed, and a block is written to a log in a temporary folder. The two metatype
// declarations let optional values travel through Qt's data table columns.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A plain enum stands in for the adapter facts in the data rows, so a row can carry it as an int
// and still show which machine it means.
enum class Machine { notProbed, ordinaryCard, basicDisplayOnly, probeFailed };

// Gives an empty optional for a machine that was not probed. That differs from probeFailed, where
// a probe ran and its result holds an error, and the rules have to cope with both.
std::optional<WindowsGraphicsInfo> graphicsOf(Machine machine)
{
    switch (machine) {
    case Machine::ordinaryCard:
        return WindowsGraphicsInfo(true, {WindowsGraphicsAdapter("NVIDIA GeForce RTX 3060", QString("31.0.15"))});
    case Machine::basicDisplayOnly:
        return WindowsGraphicsInfo(true, {WindowsGraphicsAdapter("Microsoft Basic Display Adapter", std::nullopt)});
    case Machine::probeFailed:
        return WindowsGraphicsInfo::failed("boom");
    case Machine::notProbed:
        break;
    }
    return std::nullopt;
}

// Builds diagnostics whose probe is a shell script, so a test can choose the output, the exit code
// and the run time. The default limit of 4000 ms leaves room for a slow shell; only the test for a
// hanging probe lowers it.
GameClientFailureDiagnostics probeRunning(const QString &script, int limitMs = 4000)
{
    GameClientFailureDiagnostics::Options options;
    options.probe = {"/bin/sh", {"-c", script}};
    options.probeLimit = std::chrono::milliseconds(limitMs);
    options.settleDelay = std::chrono::milliseconds(0);
    return GameClientFailureDiagnostics(options);
}

// Returns an empty string when the file cannot be opened, so a missing log shows up as a failed
// comparison in the calling test.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Qt Test runs the private slots one after another and pairs a slot with its _data partner by
// name. Renaming one of a pair therefore means renaming the other.
class GameFailureDiagnosisTest : public QObject {
    Q_OBJECT

private slots:
    void classification_data();
    void classification();
    void windowsStatusText_data();
    void windowsStatusText();
    void probeDecision();
    void adapterSummary();
    void logTailReadsOnlyTheEnd();
    void probeParsesAdaptersAndDropsUnnamed();
    void probeFailureIsNeverAnError();
    void hangingProbeIsKilledOnTime();
    void diagnoseAppendsBlockToLog();
    void diagnoseWithMissingLogStillAnswers();
};

// The rows fix the order of the rules as well as the rules themselves: several texts match two
// kinds, and the expected kind shows which rule must win.
void GameFailureDiagnosisTest::classification_data()
{
    QTest::addColumn<std::optional<qint64>>("exitCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("machine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::optional<QString>>("evidence");

    using O = std::optional<qint64>;
    using E = std::optional<QString>;
    // Machine and kind are stored as int to match the column types, and classification() casts
    // them back. Values must be streamed in the order in which the columns were added.
    auto row = [](const char *name, O code, const char *text, Machine machine, Kind kind, E evidence) {
        QTest::newRow(name) << code << QString::fromUtf8(text) << int(machine) << int(kind) << evidence;
    };
    // 137 is 128 + 9, the usual form for a process ended by SIGKILL, which is also how Linux stops
    // a process when memory runs out. No text matched, so there is no evidence.
    row("137 alone: out of memory by code", 137, "", Machine::notProbed, Kind::outOfMemory, std::nullopt);
    row("-9 alone", -9, "", Machine::notProbed, Kind::outOfMemory, std::nullopt);
    // The same 32-bit status can arrive signed or unsigned. Here the cast through int gives
    // -1073741801, while the next row passes 3221225495, and both must lead to one kind.
    row("0xC0000017 as a negative code", qint64(int(0xC0000017u)), "", Machine::notProbed, Kind::outOfMemory,
        std::nullopt);
    row("0xC0000017 as an unsigned code", qint64(0xC0000017u), "", Machine::notProbed, Kind::outOfMemory, std::nullopt);
    // Evidence is the lower-case phrase of the rule, not the text as the game printed it, so
    // matching ignores case.
    row("java not found, no code", std::nullopt, "Java executable not found: C:\\x\\java", Machine::notProbed,
        Kind::javaRuntime, QString("java executable not found"));
    // This row and the next two share the same kind of text, and only the machine differs. Basic
    // display alone turns the result into graphicsUnavailable; a failed probe proves nothing about
    // the card, so it stays graphicsDriver.
    row("glfw error on an ordinary card", 1, "GLFW Error 65543", Machine::ordinaryCard, Kind::graphicsDriver,
        QString("glfw error"));
    row("glfw error on basic display only", 1, "GLFW Error 65543", Machine::basicDisplayOnly, Kind::graphicsUnavailable,
        QString("glfw error"));
    row("glfw error, probe failed", 1, "GLFW Error", Machine::probeFailed, Kind::graphicsDriver, QString("glfw error"));
    // With no text at all, the access violation code is read together with the adapters: graphics
    // are blamed only if no real card was found, otherwise it is a native crash.
    row("access violation, basic display only", -1073741819, "", Machine::basicDisplayOnly, Kind::graphicsUnavailable,
        std::nullopt);
    row("access violation, usable card", -1073741819, "", Machine::ordinaryCard, Kind::nativeCrash, std::nullopt);
    row("oom word beats a graphics word", 1, "java.lang.OutOfMemoryError ... glfw error", Machine::ordinaryCard,
        Kind::outOfMemory, QString("outofmemoryerror"));
    row("opengl unsupported even with a usable card", 1, "OpenGL is not supported", Machine::ordinaryCard,
        Kind::graphicsUnavailable, QString("opengl is not supported"));
    // "out of memory" stands first in the text, yet the other phrase is reported. The order of the
    // phrase list decides, not the position in the text.
    row("list order picks the evidence", 1, "out of memory; cannot allocate memory", Machine::notProbed,
        Kind::outOfMemory, QString("cannot allocate memory"));
    row("missing dll by code", qint64(0xC0000135u), "", Machine::notProbed, Kind::missingRuntimeDependency,
        std::nullopt);
    // Both a dependency phrase and a Java phrase are present, so moving the Java rule ahead of the
    // dependency rule would break this row.
    row("dependency beats java words", 1, "UnsatisfiedLinkError; a JNI error has occurred", Machine::notProbed,
        Kind::missingRuntimeDependency, QString("unsatisfiedlinkerror"));
    row("corrupt jar", 1, "Error: Invalid or corrupt jarfile x.jar", Machine::notProbed, Kind::corruptClientFiles,
        QString("invalid or corrupt jarfile"));
    row("network", 1, "java.net.UnknownHostException: x", Machine::notProbed, Kind::network,
        QString("unknownhostexception"));
    row("access denied by code", qint64(0xC0000022u), "", Machine::notProbed, Kind::accessDenied, std::nullopt);
    row("access denied word", 1, "Permission denied", Machine::notProbed, Kind::accessDenied,
        QString("permission denied"));
    row("native crash word", 134, "# Problematic frame: ...", Machine::notProbed, Kind::nativeCrash,
        QString("problematic frame:"));
    // 139 is 128 + 11, the SIGSEGV form. Unlike 137, it has no rule of its own, so without a
    // matching text the kind stays unknown.
    row("killed by SIGSEGV on linux is unknown", 139, "", Machine::notProbed, Kind::unknown, std::nullopt);
    row("nothing known", 1, "bye", Machine::notProbed, Kind::unknown, std::nullopt);
}

void GameFailureDiagnosisTest::classification()
{
    QFETCH(std::optional<qint64>, exitCode);
    QFETCH(QString, text);
    QFETCH(int, machine);
    QFETCH(int, kind);
    QFETCH(std::optional<QString>, evidence);
    const auto diagnosis =
        GameClientFailureDiagnostics::classify(exitCode, graphicsOf(Machine(machine)), "/tmp/x.log", text);
    // Comparing names instead of enum values makes a failing row print readable kinds.
    QCOMPARE(gameClientFailureKindName(diagnosis.kind()), gameClientFailureKindName(Kind(kind)));
    QCOMPARE(diagnosis.evidence(), evidence);
    QCOMPARE(diagnosis.exitCode(), exitCode);
    // A Windows status is present exactly when there is an exit code, even for small codes such as
    // 1.
    QCOMPARE(diagnosis.windowsStatus().has_value(), exitCode.has_value());
}

// The status is the low 32 bits of the code, padded to eight hex digits. For example, -1073741819
// + 4294967296 = 3221225477, which is 0xC0000005, and 137 is 8 * 16 + 9, hence 0x00000089.
void GameFailureDiagnosisTest::windowsStatusText_data()
{
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("access violation") << qint64(-1073741819) << "0xC0000005";
    QTest::newRow("one") << qint64(1) << "0x00000001";
    QTest::newRow("137") << qint64(137) << "0x00000089";
    QTest::newRow("minus one") << qint64(-1) << "0xFFFFFFFF";
}

void GameFailureDiagnosisTest::windowsStatusText()
{
    QFETCH(qint64, code);
    QFETCH(QString, text);
    // The namespace is needed because inside this class the plain name finds the test slot of the
    // same name.
    QCOMPARE(velmoro::windowsStatusText(code), text);
}

// A graphics word or a suitable crash code is enough on its own to ask for a probe. A missing Java
// or a plain 137 must not start one, since adapters would not change those answers.
void GameFailureDiagnosisTest::probeDecision()
{
    QVERIFY(GameClientFailureDiagnostics::needsGraphicsProbe("x WGL: y", 1));
    QVERIFY(GameClientFailureDiagnostics::needsGraphicsProbe("", qint64(0xC0000409u)));
    QVERIFY(!GameClientFailureDiagnostics::needsGraphicsProbe("Java executable not found", std::nullopt));
    QVERIFY(!GameClientFailureDiagnostics::needsGraphicsProbe("", 137));
    QCOMPARE(toString(Kind::graphicsDriver), QStringLiteral("GameClientFailureKind.graphicsDriver"));
}

void GameFailureDiagnosisTest::adapterSummary()
{
    // Padded names and versions are trimmed, and a blank driver version drops the whole bracket
    // instead of printing an empty one.
    const WindowsGraphicsInfo info(true, {WindowsGraphicsAdapter(" Intel UHD ", QString(" 30.1 ")),
                                          WindowsGraphicsAdapter("Microsoft Remote Display Adapter", QString(""))});
    QCOMPARE(info.adapterSummary(), QStringLiteral("Intel UHD (driver 30.1), Microsoft Remote Display Adapter"));
    QVERIFY(info.hasUsableAdapter());
    // An empty list from a successful probe proves that there is no usable adapter. A failed probe
    // also has no adapters, but proves nothing.
    QVERIFY(WindowsGraphicsInfo(true, {}).confirmsNoUsableAdapter());
    QVERIFY(!WindowsGraphicsInfo::failed("x").confirmsNoUsableAdapter());
    QCOMPARE(WindowsGraphicsInfo(true, {}).adapterSummary(), QStringLiteral("No video adapters detected"));
}

void GameFailureDiagnosisTest::logTailReadsOnlyTheEnd()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("launcher-latest.log");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("glfw error\n");
    // The file is 11 + 1048576 + 10 bytes long and the tail is 262144 characters, or 256 KiB, so
    // the graphics word at the start lies far outside it. A match there would come from reading
    // too much.
    file.write(QByteArray(1024 * 1024, 'a'));
    file.write("\nend line\n");
    file.close();
    const QString tail = GameClientFailureDiagnostics::readLogTail(path);
    QCOMPARE(tail.size(), 262144);
    QVERIFY(tail.endsWith("end line\n"));
    QVERIFY(!tail.contains("glfw"));
    // A missing file and a blank path both give an empty text, so a caller can classify without
    // checking the log first.
    QCOMPARE(GameClientFailureDiagnostics::readLogTail(dir.filePath("missing.log")), QString());
    QCOMPARE(GameClientFailureDiagnostics::readLogTail("  "), QString());
}

void GameFailureDiagnosisTest::probeParsesAdaptersAndDropsUnnamed()
{
    // Of the three entries only the first survives: the second has an empty name and the third is
    // a number, not an object. Unknown keys such as AdapterRAM are ignored.
    const auto many = velmoro::testing::awaitTask(
        probeRunning(R"(echo '[{"Name":" Radeon ","DriverVersion":"1.2","AdapterRAM":1},{"Name":""},3]')")
            .inspectWindowsGraphics());
    QVERIFY(many.probeSucceeded());
    QCOMPARE(many.adapters(), (QList<WindowsGraphicsAdapter>{WindowsGraphicsAdapter("Radeon", QString("1.2"))}));

    // A bare object counts as a list of one, and a missing driver version becomes an empty
    // optional.
    const auto single =
        velmoro::testing::awaitTask(probeRunning(R"(echo '{"Name":"Intel"}')").inspectWindowsGraphics());
    QCOMPARE(single.adapters().size(), 1);
    QCOMPARE(single.adapters().first().driverVersion(), std::nullopt);

    // No output with exit code 0 is a success with zero adapters, not a parse failure.
    const auto none = velmoro::testing::awaitTask(probeRunning("true").inspectWindowsGraphics());
    QVERIFY(none.probeSucceeded());
    QVERIFY(none.confirmsNoUsableAdapter());
}

void GameFailureDiagnosisTest::probeFailureIsNeverAnError()
{
    // Trimmed stderr text becomes the error. If the probe wrote nothing there, as in the next
    // case, a sentence with the exit code takes its place.
    const auto stderrText =
        velmoro::testing::awaitTask(probeRunning("echo ' denied ' >&2; exit 3").inspectWindowsGraphics());
    QVERIFY(!stderrText.probeSucceeded());
    QCOMPARE(stderrText.probeError(), QString("denied"));

    const auto silent = velmoro::testing::awaitTask(probeRunning("exit 2").inspectWindowsGraphics());
    QCOMPARE(silent.probeError(), QString("Video adapter probe exited with code 2."));

    // Exit code 0 does not suffice: output that is not JSON also counts as a failed probe.
    const auto notJson = velmoro::testing::awaitTask(probeRunning("echo nope").inspectWindowsGraphics());
    QVERIFY(!notJson.probeSucceeded());
    QVERIFY(notJson.probeError().has_value());

    GameClientFailureDiagnostics::Options options;
    options.probe = {"/nonexistent/probe-program", {}};
    options.probeLimit = std::chrono::seconds(60); // unmistakable, also on a loaded machine
    QElapsedTimer clock;
    clock.start();
    const auto missing = velmoro::testing::awaitTask(GameClientFailureDiagnostics(options).inspectWindowsGraphics());
    QVERIFY2(clock.elapsed() < 15000, "a missing probe program must fail at once, not at the probe limit");
    QVERIFY(!missing.probeSucceeded());
    QVERIFY(missing.adapters().isEmpty());
    QVERIFY(missing.probeError().has_value());
}

// The probe would run for 30 s against a limit of 400 ms. The diagnosis must still arrive, with
// the failed probe recorded and the kind taken from the text.
void GameFailureDiagnosisTest::hangingProbeIsKilledOnTime()
{
    QTemporaryDir dir;
    const QString log = dir.filePath("game.log");
    QElapsedTimer timer;
    timer.start();
    // With exec, sleep replaces the shell, so the kill reaches the sleeping process itself and
    // leaves no child behind.
    const auto diagnosis =
        velmoro::testing::awaitTask(probeRunning("exec sleep 30", 400).diagnose("glfw error", 1, log));
    QVERIFY2(timer.elapsed() < 15000, "the probe was not killed at its limit"); // it would sleep 30 s
    QVERIFY(diagnosis.graphicsInfo());
    QVERIFY(!diagnosis.graphicsInfo()->probeSucceeded());
    QCOMPARE(gameClientFailureKindName(diagnosis.kind()), "graphicsDriver");
    // The log did not exist before the call, so the block also has to create it when its folder is
    // there.
    QVERIFY(readAll(log).endsWith("Video adapter probe failed: Video adapter probe exited with code -1.\n"));
}

void GameFailureDiagnosisTest::diagnoseAppendsBlockToLog()
{
    QTemporaryDir dir;
    const QString log = dir.filePath("game.log");
    QFile file(log);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[render] GLFW error 65542: WGL: driver missing\n");
    file.close();
    // The output text passed in is empty, so the evidence can only come from the log file that
    // diagnose() reads.
    const auto diagnosis = velmoro::testing::awaitTask(
        probeRunning(R"(echo '[{"Name":"Microsoft Basic Display Adapter"}]')").diagnose("", -1073741819, log));
    QCOMPARE(gameClientFailureKindName(diagnosis.kind()), "graphicsUnavailable");
    QCOMPARE(diagnosis.evidence(), QString("wgl:")); // graphics list order: "wgl:" comes before "glfw error"
    // The whole file is compared: earlier lines must survive unchanged, and the block starts with
    // an empty line to set it apart.
    QCOMPARE(readAll(log), QStringLiteral("[render] GLFW error 65542: WGL: driver missing\n"
                                          "\n--- Velmoro launcher diagnosis ---\n"
                                          "Failure kind: graphicsUnavailable\n"
                                          "Exit code: -1073741819 (0xC0000005)\n"
                                          "Matched evidence: wgl:\n"
                                          "Video adapters: Microsoft Basic Display Adapter\n"));
}

void GameFailureDiagnosisTest::diagnoseWithMissingLogStillAnswers()
{
    QTemporaryDir dir;
    const QString log = dir.filePath("no/such/folder/game.log");
    // The text calls for no graphics probe, so the script that would exit with 9 is not consulted
    // and no graphics facts are attached. The log's folder is missing and is not created, yet the
    // kind is still returned.
    const auto diagnosis =
        velmoro::testing::awaitTask(probeRunning("exit 9").diagnose("Client jar not found: x", std::nullopt, log));
    QCOMPARE(gameClientFailureKindName(diagnosis.kind()), "corruptClientFiles");
    QVERIFY(!diagnosis.graphicsInfo());
    QVERIFY(!QFile::exists(log));
}

// This main sets up a QCoreApplication, so the tests need no display. The .moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(GameFailureDiagnosisTest)
#include "test_game_failure_diagnosis.moc"
