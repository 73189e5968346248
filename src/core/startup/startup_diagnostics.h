#pragma once
// The process-wide start-up log (launcher-startup.log) and the readiness file
// that the Windows bootstrap waits for. Logging never fails towards its caller.

#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace velmoro {

class Environment;

// Runs callbacks once each, in the order added, after the next rendered frame
// of the process's window. The UI side implements it.
class PostFrameScheduler {
public:
    virtual ~PostFrameScheduler() = default;
    virtual void addPostFrameCallback(std::function<void()> callback) = 0;
};

class StartupDiagnostics {
public:
    StartupDiagnostics() = delete;

    // Opens the log and writes its four header lines; does nothing when the log
    // is already open. Any failure leaves logging off, silently.
    static void initialize(const QStringList &arguments);
    static void initialize(const QStringList &arguments, const Environment &environment);

    // Appends one stamped line (open, write, flush, close). Dropped while the log is off.
    static void record(const QString &message);
    // context + ": " + error, followed by the stack trace's lines unstamped.
    static void recordError(const QString &context, const QString &error, const QString &stackTrace = {});
    static void recordError(const QString &context, const std::exception_ptr &error);

    // Chains Qt's message handler and the terminate handler into the log; once per process.
    static void installErrorHandlers();

    // After the next frame: records it and writes the readiness file named by
    // "--bootstrap-ready-file=", if any.
    static void registerFirstFrameSignal(const QStringList &arguments, PostFrameScheduler &frames);
    // What that callback does; also usable without a scheduler.
    static void signalFirstFrame(const QStringList &arguments);

    static bool isLogging();
    static std::optional<QString> logFilePath();

    static QString logDirectory(const Environment &environment);
    static QString safeArgumentSummary(const QStringList &arguments);
    static std::optional<QString> readinessFileArgument(const QStringList &arguments);
    static QByteArray readinessFileContent(qint64 pid, std::chrono::system_clock::time_point readyAt);
    // UTC ISO 8601 with milliseconds, microseconds only when not zero, and "Z".
    static QString formatTimestamp(std::chrono::system_clock::time_point time);
    // Text of an exception of any type, for error records.
    static QString describeException(const std::exception_ptr &error);

    // Turns logging off again so a test can initialise afresh.
    static void resetForTests();
};

} // namespace velmoro
