#include "core/launch/process_runner.h"

#include <QProcess>

#include <QCoro/QCoroProcess>

namespace velmoro {

QCoro::Task<ProcessResult> runProcess(QString program, QStringList arguments, QString workingDirectory,
                                      std::chrono::milliseconds limit)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QIODevice::ReadOnly);
    // Returns at once with the exec result; the awaitable form would sit out
    // its whole time-out when the program cannot start.
    if (!process.waitForStarted(5000))
        throw ProcessStartException(process.errorString());
    const bool finished = co_await qCoro(process).waitForFinished(limit);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
        throw ProcessTimeoutException();
    }
    ProcessResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    co_return result;
}

} // namespace velmoro
