/*
 * Keeps one append-only log for the whole process and tells a waiting bootstrap when the first
 * frame is up. Initializing opens the log into a shared, mutex-guarded state; until then, and
 * after any failure to open it, records are dropped. Error records are turned into plain text and
 * go through the same single-line writer. The Qt message handler and the terminate handler feed
 * that writer too, then pass control to the handlers they replaced.
 */
#include "core/startup/startup_diagnostics.h"

#include "platform/environment.h"
#include "platform/process_info.h"
#include "platform/stack_trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <typeinfo>

namespace velmoro {
namespace {

// The equals sign belongs to the prefix, so what follows it is the path itself.
const QString readinessOption = QStringLiteral("--bootstrap-ready-file=");

// The mutex guards output and handlersInstalled; a null output means that logging is off.
struct LogState {
    QMutex mutex; // Qt may report messages from its own threads
    // The log, opened once: the lines before the first frame would each open and close it.
    std::unique_ptr<QFile> output;
    bool handlersInstalled = false;
    QtMessageHandler previousMessageHandler = nullptr;
    std::terminate_handler previousTerminateHandler = nullptr;
};

// Built on first use, so it is ready however early the first message arrives.
LogState &state()
{
    static LogState instance;
    return instance;
}

// Set while this thread is inside record(). Being per thread, it drops only messages raised by the
// write itself, not those other threads send meanwhile.
thread_local bool insideRecord = false;

// Only critical and fatal messages are logged; all types are still passed on to the earlier
// handler, or printed to stderr when there is none.
void frameworkMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        StartupDiagnostics::recordError(QStringLiteral("Qt framework error"), message, currentStackTrace());
    if (const QtMessageHandler previous = state().previousMessageHandler) {
        previous(type, context, message);
        return;
    }
    const QString formatted = qFormatLogMessage(type, context, message);
    std::fprintf(stderr, "%s\n", qPrintable(formatted));
}

void terminateHandler()
{
    // Null when terminate was called without an exception in flight, hence the fixed text below.
    const std::exception_ptr error = std::current_exception();
    StartupDiagnostics::recordError(
        QStringLiteral("Unhandled platform error"),
        error ? StartupDiagnostics::describeException(error) : QStringLiteral("terminate called"), currentStackTrace());
    if (const std::terminate_handler previous = state().previousTerminateHandler)
        previous();
    // A terminate handler must not return, so this ends the process if the previous one is absent
    // or comes back.
    std::abort();
}

// Throws on every failure; signalFirstFrame turns that into a log record.
void writeReadinessFile(const QString &path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw std::runtime_error("cannot create the folder " + info.absolutePath().toStdString());
    // Written beside and renamed into place: the bootstrap waits for the file to
    // appear and must never read it half written. Not flushed to disk: it only
    // tells a running process that the window is up, and a flush would hold
    // that signal back by a disk write.
    QTemporaryFile file(info.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw std::runtime_error(file.errorString().toStdString());
    const QByteArray content =
        StartupDiagnostics::readinessFileContent(currentProcessId(), std::chrono::system_clock::now());
    // The write is buffered, so an error such as a full disk may show only at the flush.
    if (file.write(content) != content.size() || !file.flush())
        throw std::runtime_error(file.errorString().toStdString());
    file.close(); // Windows renames no open file
    std::error_code error;
    std::filesystem::rename(QFile(file.fileName()).filesystemFileName(), QFile(path).filesystemFileName(), error);
    if (error)
        throw std::runtime_error(error.message());
    // Until here, leaving by an exception lets QTemporaryFile delete the unfinished file. After
    // the rename nothing is left under the temporary name to remove.
    file.setAutoRemove(false);
}

} // namespace

void StartupDiagnostics::initialize(const QStringList &arguments)
{
    initialize(arguments, systemEnvironment());
}

void StartupDiagnostics::initialize(const QStringList &arguments, const Environment &environment)
{
    {
        // The first successful call wins. The lock ends with this block because record() takes the
        // same mutex, which is not recursive.
        QMutexLocker lock(&state().mutex);
        if (state().output)
            return;
    }
    try {
        const QString folder = logDirectory(environment);
        if (!QDir().mkpath(folder))
            return;
        const QString path = QDir(folder).filePath(QStringLiteral("launcher-startup.log"));
        // Unbuffered: each line is on disk as it is written, before any crash.
        auto output = std::make_unique<QFile>(path);
        if (!output->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        {
            // Published only once it is open, and unlocked again before the header lines are
            // recorded.
            QMutexLocker lock(&state().mutex);
            state().output = std::move(output);
        }
        record(QStringLiteral("=== Launcher process started ==="));
        record(QStringLiteral("PID: ") + QString::number(currentProcessId()));
        record(QStringLiteral("OS: ") + operatingSystemName() + QLatin1Char(' ') + operatingSystemVersion());
        record(QStringLiteral("Arguments: ") + safeArgumentSummary(arguments));
    } catch (...) {
        QMutexLocker lock(&state().mutex);
        state().output.reset();
    }
}

// Lets no exception out, since it is called from message and terminate handlers. The message is
// written as given, so one with line breaks gets a single stamp at its start.
void StartupDiagnostics::record(const QString &message)
{
    // Without this check, a Qt message raised by the write would lock the mutex this thread
    // already holds.
    if (insideRecord)
        return; // a message raised while writing must not loop back here
    insideRecord = true;
    try {
        QMutexLocker lock(&state().mutex);
        if (state().output) {
            const QString line = QLatin1Char('[') + formatTimestamp(std::chrono::system_clock::now())
                                 + QStringLiteral("] ") + message + QLatin1Char('\n');
            state().output->write(line.toUtf8());
        }
    } catch (...) {}
    insideRecord = false;
}

void StartupDiagnostics::recordError(const QString &context, const QString &error, const QString &stackTrace)
{
    QString message = context + QStringLiteral(": ") + error;
    QString trace = stackTrace;
    // record() adds the final line break, so the trace's own ones would leave blank lines. Context
    // "A", error "b" and trace "x\ny\n" give "A: b\nx\ny".
    while (trace.endsWith(QLatin1Char('\n')))
        trace.chop(1);
    if (!trace.isEmpty())
        message += QLatin1Char('\n') + trace;
    record(message);
}

void StartupDiagnostics::recordError(const QString &context, const std::exception_ptr &error)
{
    recordError(context, describeException(error));
}

void StartupDiagnostics::installErrorHandlers()
{
    {
        QMutexLocker lock(&state().mutex);
        // Installing twice would make each handler its own predecessor, and the first message
        // would then recurse without end.
        if (state().handlersInstalled)
            return;
        state().handlersInstalled = true;
    }
    state().previousMessageHandler = qInstallMessageHandler(frameworkMessageHandler);
    state().previousTerminateHandler = std::set_terminate(terminateHandler);
    record(QStringLiteral("Qt error handlers installed"));
}

void StartupDiagnostics::registerFirstFrameSignal(const QStringList &arguments, PostFrameScheduler &frames)
{
    // The arguments are copied into the callback, which runs after this call has returned.
    frames.addPostFrameCallback([arguments] { signalFirstFrame(arguments); });
}

void StartupDiagnostics::signalFirstFrame(const QStringList &arguments)
{
    record(QStringLiteral("First frame rendered"));
    const std::optional<QString> path = readinessFileArgument(arguments);
    // Trimming only tests for a blank value; the path is used exactly as given.
    if (!path || path->trimmed().isEmpty())
        return;
    try {
        writeReadinessFile(*path);
        record(QStringLiteral("Bootstrap readiness signal written"));
    } catch (...) {
        recordError(QStringLiteral("Unable to write bootstrap readiness signal"), std::current_exception());
    }
}

bool StartupDiagnostics::isLogging()
{
    return logFilePath().has_value();
}

std::optional<QString> StartupDiagnostics::logFilePath()
{
    QMutexLocker lock(&state().mutex);
    if (!state().output)
        return std::nullopt;
    return state().output->fileName();
}

// LOCALAPPDATA wins when it is not blank, then HOME, then USERPROFILE, and last the temporary
// folder. With only HOME=/home/u set, the result is /home/u/Velmoro/logs.
QString StartupDiagnostics::logDirectory(const Environment &environment)
{
    QString base;
    const QString localAppData = environment.value(QStringLiteral("LOCALAPPDATA")).value_or(QString()).trimmed();
    if (!localAppData.isEmpty()) {
        base = localAppData;
    } else {
        // A HOME that is set but blank does not fall through to USERPROFILE.
        std::optional<QString> home = environment.value(QStringLiteral("HOME"));
        if (!home)
            home = environment.value(QStringLiteral("USERPROFILE"));
        base = home.value_or(QString()).trimmed();
        if (base.isEmpty())
            base = QDir::tempPath();
    }
    return QDir(base).filePath(QStringLiteral("Velmoro/logs"));
}

// Keeps option values and positional arguments out of the log: "--mode=x" becomes "--mode", and
// whatever does not start with two dashes becomes "(link)".
QString StartupDiagnostics::safeArgumentSummary(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return QStringLiteral("(none)");
    QStringList parts;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QStringLiteral("--")))
            parts.append(argument.section(QLatin1Char('='), 0, 0));
        else
            parts.append(QStringLiteral("(link)"));
    }
    return parts.join(QStringLiteral(", "));
}

// The first match counts. An option with nothing after the equals sign gives an empty string
// rather than an absent value, and signalFirstFrame treats both as no request.
std::optional<QString> StartupDiagnostics::readinessFileArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(readinessOption))
            return argument.mid(readinessOption.size());
    }
    return std::nullopt;
}

// The ordered JSON type keeps the keys as inserted: {"schemaVersion":1,"pid":42,"readyAt":"..."}
// and a line break.
QByteArray StartupDiagnostics::readinessFileContent(qint64 pid, std::chrono::system_clock::time_point readyAt)
{
    nlohmann::ordered_json json;
    json["schemaVersion"] = 1;
    json["pid"] = pid;
    json["readyAt"] = formatTimestamp(readyAt).toStdString();
    return QByteArray::fromStdString(json.dump()) + '\n';
}

QString StartupDiagnostics::formatTimestamp(std::chrono::system_clock::time_point time)
{
    // By hand rather than through QDateTime: the first formatted date sets up
    // the calendar and locale machinery, a cost the first log line would pay.
    using namespace std::chrono;
    // Rounding down rather than towards zero keeps the time of day and the fraction non-negative
    // for times before 1970 as well.
    const auto micros = floor<microseconds>(time);
    const auto day = floor<days>(micros);
    const year_month_day date(day);
    const hh_mm_ss clock(micros - day);
    const qint64 fraction = clock.subseconds().count(); // 0..999999
    QString text = QString::asprintf("%04d-%02u-%02uT%02d:%02d:%02d.%03lld", int(date.year()), unsigned(date.month()),
                                     unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()),
                                     int(clock.seconds().count()), static_cast<long long>(fraction / 1000));
    // The last three digits are padded like the first: 120005 microseconds end in ".120005Z",
    // while 120000 end in ".120Z".
    if (fraction % 1000 != 0)
        text += QString::asprintf("%03lld", static_cast<long long>(fraction % 1000));
    return text + QLatin1Char('Z');
}

// An exception_ptr can only be inspected by throwing it again. The text of a standard exception is
// read as UTF-8, a thrown QString is taken as it is, and a null pointer gets its own text.
QString StartupDiagnostics::describeException(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("(no error)");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (const QString &text) {
        return text;
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

// Destroying the file closes it. Installed error handlers stay in place, and their records are
// dropped until the log is opened again.
void StartupDiagnostics::resetForTests()
{
    QMutexLocker lock(&state().mutex);
    state().output.reset();
}

} // namespace velmoro
