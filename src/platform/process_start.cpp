#include "platform/process_start.h"

#include <QProcess>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace velmoro::platform {

namespace {

ProcessStart outcome(QProcess &process)
{
    if (process.state() == QProcess::Running)
        return {true, process.processId(), {}};
    return {false, 0, process.errorString()};
}

} // namespace

QCoro::Task<ProcessStart> startProcess(QProcess &process, QIODevice::OpenMode mode, std::chrono::milliseconds bound)
{
    // One timer decides: it runs for the bound and is cut to zero by whichever
    // comes first, the start or the refusal. Awaiting `started` alone would sit
    // out the whole wait when the program cannot run.
    QTimer decided;
    decided.setSingleShot(true);
    // A short program may have started and already ended when we resume: the
    // signal, not the state, says it started.
    bool started = false;
    qint64 pid = 0;
    QObject::connect(&process, &QProcess::started, &decided, [&] {
        started = true;
        pid = process.processId();
        decided.start(0);
    });
    QObject::connect(&process, &QProcess::errorOccurred, &decided, [&decided](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            decided.start(0);
    });
    process.start(mode);
    if (process.state() == QProcess::Starting) {
        decided.start(bound);
        // Resumed by the timer, not inside the process's own signal emission.
        co_await decided;
    }
    if (started)
        co_return ProcessStart{true, pid, {}};
    if (process.state() == QProcess::Starting) {
        process.kill();
        process.waitForFinished(1000);
        co_return ProcessStart{
            false, 0,
            QStringLiteral("%1 did not start within %2 ms.").arg(process.program()).arg(qint64(bound.count()))};
    }
    co_return outcome(process);
}

ProcessStart startDetached(QProcess &process)
{
    qint64 pid = 0;
    if (process.startDetached(&pid))
        return {true, pid, {}};
    return {false, 0, process.errorString()};
}

} // namespace velmoro::platform
