/*
 * Finds out why a game process failed, from its captured output, the end of its log and its exit
 * code. diagnose() is the full path: it waits for the settle delay, gathers the text, runs the
 * video adapter probe only if the text or code points to graphics, classifies the failure and
 * appends the result to the log. Classification is a fixed sequence of word lists and exit codes
 * in which the first hit decides. Probe failures become part of the result instead of ending the
 * diagnosis.
 */
#include "core/launch/game_client_failure_diagnostics.h"

#include "core/utils/json_parse.h"
#include "platform/process_start.h"

#include <QFile>
#include <QProcess>
#include <QStringConverter>
#include <QStringList>

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>

#include <array>
#include <exception>
#include <initializer_list>

namespace velmoro {

namespace {

// Bounds the memory and search time spent on a large log; only its last 256 KiB are looked at.
constexpr qint64 kLogTailBytes = 262144;
// A list of a few video adapters; far more is not the probe's answer.
constexpr qint64 kMaxProbeOutputBytes = 1024 * 1024;

using WordList = std::initializer_list<const char *>;

// Entries in these lists must be lower case, because they are compared with lowered text. Their
// order matters too: the first entry found becomes the evidence shown in the log, wherever it
// stands in the text.
constexpr WordList kOutOfMemoryWords = {"outofmemoryerror",
                                        "could not reserve enough space",
                                        "native memory allocation (malloc) failed",
                                        "insufficient memory for the java runtime environment",
                                        "there is insufficient memory for the java runtime environment",
                                        "cannot allocate memory",
                                        "out of memory"};
constexpr WordList kMissingDependencyWords = {"unsatisfiedlinkerror",
                                              "vcruntime140",
                                              "msvcp140",
                                              "api-ms-win-crt",
                                              "the specified module could not be found",
                                              "a required dll was not found",
                                              "dll initialization failed"};
constexpr WordList kJavaRuntimeWords = {"unsupportedclassversionerror", "could not create the java virtual machine",
                                        "a jni error has occurred",     "java executable not found",
                                        "could not start java 17",      "failed to initialize java runtime"};
constexpr WordList kCorruptClientWords = {
    "invalid or corrupt jarfile", "error: unable to access jarfile",   "zip exception",        "zipexception",
    "invalid loc header",         "could not find or load main class", "client jar not found", "checksum mismatch"};
constexpr WordList kNetworkWords = {"unknownhostexception",   "connectexception: connection refused",
                                    "connection timed out",   "connect timed out",
                                    "sockettimeoutexception", "sslhandshakeexception",
                                    "no route to host"};
constexpr WordList kAccessDeniedWords = {"access is denied", "accessdeniedexception", "permission denied",
                                         "operation not permitted"};
// Each of these entries is also in kGraphicsWords. A new one belongs in both lists, because
// needsGraphicsProbe() searches only the other and would otherwise not start the probe for it.
constexpr WordList kNoAdapterWords = {"no suitable graphics adapter", "no graphics device", "no gpu detected",
                                      "opengl is not supported", "driver does not appear to support opengl"};
// Used twice: a match makes needsGraphicsProbe() ask for the probe, and in classify() it means a
// driver problem unless the adapter is found to be missing.
constexpr WordList kGraphicsWords = {"failed to create display",
                                     "failed to create window",
                                     "failed to initialize renderer",
                                     "failed to initialise renderer",
                                     "failed to create opengl context",
                                     "could not create opengl context",
                                     "couldn't create opengl context",
                                     "no opengl context",
                                     "opengl is not supported",
                                     "driver does not appear to support opengl",
                                     "no suitable graphics adapter",
                                     "no graphics device",
                                     "no gpu detected",
                                     "wgl:",
                                     "glfw error",
                                     "glfwerror",
                                     "pixel format",
                                     "lwjgl exception"};
// Searched last, so a more specific cause in the same text wins. These words alone do not start
// the graphics probe; only a crash exit code does.
constexpr WordList kNativeCrashWords = {"exception_access_violation",
                                        "problematic frame:",
                                        "fatal error has been detected by the java runtime environment",
                                        "sigsegv",
                                        "segmentation fault",
                                        "stack buffer overrun",
                                        "fast fail"};

// Goes by list order, not text position: in "out of memory ... outofmemoryerror" the list for
// memory errors yields "outofmemoryerror", its first entry.
std::optional<QString> firstMatch(const QString &lowerText, WordList words)
{
    for (const char *word : words) {
        const QString entry = QString::fromLatin1(word);
        if (lowerText.contains(entry))
            return entry;
    }
    return std::nullopt;
}

// Without an exit code nothing matches. Comparing status values lets a code match whether it was
// reported as a negative or as an unsigned number.
bool hasStatus(std::optional<qint64> exitCode, std::initializer_list<quint32> statuses)
{
    if (!exitCode)
        return false;
    const quint32 value = windowsStatusValue(*exitCode);
    for (quint32 status : statuses) {
        if (value == status)
            return true;
    }
    return false;
}

// 137 (128 + SIGKILL) and -9 are compared as they are, not as status values.
bool isOutOfMemoryCode(std::optional<qint64> exitCode)
{
    if (!exitCode)
        return false;
    // As a status value -9 would equal 4294967287; comparing it directly keeps that exit code from
    // counting as out of memory.
    return *exitCode == 137 || *exitCode == -9 || hasStatus(exitCode, {0xC0000017u, 0xC000009Au});
}

// One step of the early classification: either a word or the exit code is enough. The word lists
// are only views, but they point to arrays with static lifetime, so copying them into a rule is
// cheap and valid.
struct Rule {
    GameClientFailureKind kind;
    WordList words;
    bool (*codeMatches)(std::optional<qint64>);
};

// Fills codeMatches for rules decided by words alone, so the loop can call the pointer without a
// null check.
bool noCode(std::optional<qint64>)
{
    return false;
}
bool missingDependencyCode(std::optional<qint64> c)
{
    return hasStatus(c, {0xC0000135u, 0xC0000142u, 0xC000007Bu});
}
bool accessDeniedCode(std::optional<qint64> c)
{
    return hasStatus(c, {0xC0000022u});
}

GameClientFailureDiagnosis decided(GameClientFailureKind kind, std::optional<qint64> exitCode, const QString &logPath,
                                   const std::optional<WindowsGraphicsInfo> &graphicsInfo,
                                   std::optional<QString> evidence)
{
    return {kind, exitCode, logPath, graphicsInfo, std::move(evidence)};
}

} // namespace

bool GameClientFailureDiagnostics::isLikelyNativeWindowsCrash(std::optional<qint64> exitCode)
{
    return hasStatus(exitCode, {0xC0000005u, 0xC0000409u});
}

bool GameClientFailureDiagnostics::needsGraphicsProbe(const QString &evidenceText, std::optional<qint64> exitCode)
{
    // This is the same condition under which classify() makes use of the graphics info, so a probe
    // process is not started when its answer could not change the kind. Keep the two in step.
    return firstMatch(evidenceText.toLower(), kGraphicsWords).has_value() || isLikelyNativeWindowsCrash(exitCode);
}

// Decides the kind without touching files or processes. The order carries the meaning: general
// causes come before graphics, graphics before a native crash, and "unknown" is what remains.
// Graphics info is passed on into the result even when it did not influence the decision.
GameClientFailureDiagnosis
GameClientFailureDiagnostics::classify(std::optional<qint64> exitCode,
                                       const std::optional<WindowsGraphicsInfo> &graphicsInfo, const QString &logPath,
                                       const QString &evidenceText)
{
    const QString text = evidenceText.toLower();
    // Rules 1 to 6, in the order that decides.
    const std::array<Rule, 6> early = {{
        {GameClientFailureKind::outOfMemory, kOutOfMemoryWords, isOutOfMemoryCode},
        {GameClientFailureKind::missingRuntimeDependency, kMissingDependencyWords, missingDependencyCode},
        {GameClientFailureKind::javaRuntime, kJavaRuntimeWords, noCode},
        {GameClientFailureKind::corruptClientFiles, kCorruptClientWords, noCode},
        {GameClientFailureKind::network, kNetworkWords, noCode},
        {GameClientFailureKind::accessDenied, kAccessDeniedWords, accessDeniedCode},
    }};
    for (const Rule &rule : early) {
        // Words are searched before the code is checked, so evidence is recorded whenever there is
        // some. Exit code 137 with the text "permission denied" gives outOfMemory without
        // evidence, because the first rule's code check comes before the access rule's words.
        auto evidence = firstMatch(text, rule.words);
        if (evidence || rule.codeMatches(exitCode))
            return decided(rule.kind, exitCode, logPath, graphicsInfo, std::move(evidence));
    }

    const auto noAdapterWord = firstMatch(text, kNoAdapterWords);
    const auto graphicsWord = firstMatch(text, kGraphicsWords);
    const bool nativeCrashCode = isLikelyNativeWindowsCrash(exitCode);
    // An empty or software-only adapter list is not enough by itself; the failure must also look
    // like graphics or a native crash. A failed probe confirms nothing and leaves the decision to
    // the steps below.
    const bool confirmedNoAdapter =
        graphicsInfo && graphicsInfo->confirmsNoUsableAdapter() && (graphicsWord || nativeCrashCode);
    if (noAdapterWord || confirmedNoAdapter) {
        return decided(GameClientFailureKind::graphicsUnavailable, exitCode, logPath, graphicsInfo,
                       noAdapterWord ? noAdapterWord : graphicsWord);
    }
    // Comes before the crash check, so "wgl:" in the text together with a crash exit code is
    // reported as graphicsDriver.
    if (graphicsWord)
        return decided(GameClientFailureKind::graphicsDriver, exitCode, logPath, graphicsInfo, graphicsWord);

    auto crashWord = firstMatch(text, kNativeCrashWords);
    if (crashWord || nativeCrashCode)
        return decided(GameClientFailureKind::nativeCrash, exitCode, logPath, graphicsInfo, std::move(crashWord));
    return decided(GameClientFailureKind::unknown, exitCode, logPath, graphicsInfo, std::nullopt);
}

// Returns an empty text for a blank path or a log that cannot be opened or positioned, so the
// diagnosis can go on with the captured output alone.
QString GameClientFailureDiagnostics::readLogTail(const QString &logPath)
{
    if (logPath.trimmed().isEmpty())
        return {};
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    // A log of 300000 bytes is read from offset 37856; one of 262144 bytes or less is read from
    // its start.
    if (size > kLogTailBytes && !file.seek(size - kLogTailBytes))
        return {};
    const QByteArray bytes = file.read(kLogTailBytes);
    // A cut through a multi-byte sequence at the start only costs one
    // replacement character.
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

void GameClientFailureDiagnostics::appendDiagnosis(const QString &logPath, const GameClientFailureDiagnosis &diagnosis)
{
    if (logPath.trimmed().isEmpty())
        return;
    QStringList lines;
    // The empty first entry puts a line feed before the heading, so it starts on its own line even
    // if the game's last output did not end with one.
    lines << QString() << QStringLiteral("--- Velmoro launcher diagnosis ---")
          << QStringLiteral("Failure kind: ") + gameClientFailureKindName(diagnosis.kind());
    if (const auto &code = diagnosis.exitCode()) {
        QString line = QStringLiteral("Exit code: ") + QString::number(*code);
        if (diagnosis.windowsStatus())
            line += QStringLiteral(" (") + *diagnosis.windowsStatus() + QLatin1Char(')');
        lines << line;
    }
    if (diagnosis.evidence())
        lines << QStringLiteral("Matched evidence: ") + *diagnosis.evidence();
    if (const auto &info = diagnosis.graphicsInfo()) {
        lines << QStringLiteral("Video adapters: ") + info->adapterSummary();
        // The summary also says that no adapters were detected after a failed probe; this extra
        // line lets a reader tell the two cases apart.
        if (!info->probeSucceeded() && info->probeError())
            lines << QStringLiteral("Video adapter probe failed: ") + *info->probeError();
    }
    QFile file(logPath);
    // Appending keeps the game's own output. If the log cannot be opened, the note is dropped and
    // the caller still has the diagnosis.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

// Turns the probe's JSON into adapters. Empty output counts as an empty list, which after a
// successful probe confirms that there is no usable adapter. Unparsable output throws, and
// inspectWindowsGraphics() converts that into a failed probe.
QList<WindowsGraphicsAdapter> GameClientFailureDiagnostics::parseAdapters(const QByteArray &standardOutput)
{
    QByteArray text = standardOutput.trimmed();
    if (text.isEmpty())
        text = "[]";
    auto parsed = json_parse::parse(text, kMaxProbeOutputBytes);
    if (!parsed.ok())
        throw std::runtime_error("Video adapter probe output " + json_parse::failurePhrase(parsed.failure).toStdString()
                                 + ".");
    auto value = std::move(parsed.value);
    if (!value.is_array())
        value = nlohmann::ordered_json::array({value});
    QList<WindowsGraphicsAdapter> adapters;
    for (const auto &element : value) {
        if (!element.is_object())
            continue;
        auto adapter = WindowsGraphicsAdapter::fromJson(element);
        if (!adapter.name().isEmpty())
            adapters << adapter;
    }
    return adapters;
}

// Runs the configured probe and reports problems as a failed info instead of throwing. The
// QProcess lives in the coroutine frame, so each path that leaves a process running first kills it
// and gives it up to a second to end.
QCoro::Task<WindowsGraphicsInfo> GameClientFailureDiagnostics::inspectWindowsGraphics() const
{
    QProcess process;
    try {
        process.setProgram(m_options.probe.program);
        process.setArguments(m_options.probe.arguments);
        const platform::ProcessStart start =
            co_await platform::startProcess(process, QIODevice::ReadOnly, m_options.probeLimit);
        if (!start.started)
            co_return WindowsGraphicsInfo::failed(start.error);
        // Stays -1 when the probe exceeds its limit, which sends the timeout through the same
        // error branch as a bad exit code.
        qint64 exitCode = -1;
        // A short probe may already have ended by now.
        bool finished = process.state() == QProcess::NotRunning;
        if (!finished) {
            auto waiting = qCoro(process).waitForFinished(m_options.probeLimit);
            finished = co_await waiting;
        }
        if (finished) {
            // The exit code is only meaningful after a normal exit, so a crashed probe is counted
            // as -1.
            exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        } else {
            process.kill();
            co_await qCoro(process).waitForFinished(std::chrono::milliseconds(1000));
        }
        if (exitCode != 0) {
            const QString error = QString::fromUtf8(process.readAllStandardError()).trimmed();
            // The probe's own error output is preferred; without any, the text names the code, for
            // example "Video adapter probe exited with code -1."
            co_return WindowsGraphicsInfo::failed(
                error.isEmpty() ? QStringLiteral("Video adapter probe exited with code %1.").arg(exitCode) : error);
        }
        co_return WindowsGraphicsInfo(true, parseAdapters(process.readAllStandardOutput()));
    } catch (const std::exception &error) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            // This wait blocks because co_await is not allowed inside a catch handler.
            process.waitForFinished(1000);
        }
        co_return WindowsGraphicsInfo::failed(QString::fromUtf8(error.what()));
    }
}

// Text parameters are taken by value because the coroutine suspends before using them. The object
// itself must outlive the task, since m_options is read again after the delay.
QCoro::Task<GameClientFailureDiagnosis>
GameClientFailureDiagnostics::diagnose(QString capturedOutput, std::optional<qint64> exitCode, QString logPath) const
{
    co_await QCoro::sleepFor(m_options.settleDelay);
    // Read after the delay, so lines the log gained meanwhile are included, and before
    // appendDiagnosis(), so this run's own note is not taken as evidence. The line feed prevents a
    // match across the join of the two texts.
    const QString evidenceText = capturedOutput + QLatin1Char('\n') + readLogTail(logPath);
    // Stays empty when no probe is needed, and the log note then has no adapter lines.
    std::optional<WindowsGraphicsInfo> graphicsInfo;
    if (needsGraphicsProbe(evidenceText, exitCode))
        graphicsInfo = co_await inspectWindowsGraphics();
    auto diagnosis = classify(exitCode, graphicsInfo, logPath, evidenceText);
    appendDiagnosis(logPath, diagnosis);
    co_return diagnosis;
}

} // namespace velmoro
