#pragma once
// The one way we start a process. A start ends as soon as the system has
// either started the program or refused it: a program that cannot run (not
// executable, missing) is reported at once, never after a long wait.
//
// Failures come back as values: this layer knows no exception types of the
// callers, who each turn a refusal into their own failure.
//
//   QProcess process;
//   process.setProgram(program);
//   const ProcessStart start = co_await platform::startProcess(process, QIODevice::ReadOnly);
//   if (!start.started) throw ProcessStartException(start.error);

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>

class QProcess;

namespace velmoro::platform {

// A start still undecided after this long is given up (the child is killed).
inline constexpr std::chrono::milliseconds processStartBound{5000};

struct ProcessStart {
    bool started = false;
    qint64 processId = 0; // when started
    QString error;        // the system's reason when not started
};

// Starts a process that is set up (program, arguments, environment, ...) but
// not started, and completes once it runs or has failed to start, at the
// latest after `bound`.
QCoro::Task<ProcessStart> startProcess(QProcess &process, QIODevice::OpenMode mode = QIODevice::ReadWrite,
                                       std::chrono::milliseconds bound = processStartBound);

// Starts the set-up process detached (no handle kept, not waited for). The
// system answers at once whether the program runs.
ProcessStart startDetached(QProcess &process);

// Starts `program` (a path, or a name looked up on PATH) with `arguments`,
// detached as startDetached does it: our environment and working folder, a
// session of its own, outliving us, never waited for by the caller. Unlike a
// fork it shares our memory until the program runs, so it costs the same with
// any heap and leaves no copy-on-write fault on the pages we write after it.
ProcessStart spawnDetached(const QString &program, const QStringList &arguments);

// Ends a process started detached, by its id, only while the id still names
// it: `marker` must be among its arguments (Linux) or its image must be our own
// executable (Windows), as the id is reused once that process has ended. A
// spawned program not yet reaped is ours by its id alone.
// True when a process was asked to end.
bool endDetached(qint64 processId, const QString &marker);

} // namespace velmoro::platform
