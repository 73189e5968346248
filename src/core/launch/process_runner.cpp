/*
 * Starts a program through the platform layer, awaits its end and collects the exit code and both
 * output streams. A failed start and an overrun leave as exceptions, so a returned result means
 * that the program has ended, though its exit code may still report a failure.
 */
#include "core/launch/process_runner.h"

#include "platform/process_start.h"

#include <QProcess>

#include <QCoro/QCoroProcess>

#include <algorithm>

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
    // A caller's limit shorter than the platform's start bound shortens the start phase too.
    const auto startBound = std::min(limit, std::chrono::milliseconds(platform::processStartBound));
    const platform::ProcessStart start = co_await platform::startProcess(process, QIODevice::ReadOnly, startBound);
    if (!start.started)
        throw ProcessStartException(start.error);
    // A short program may have ended before the wait begins; the wait then
    // answers false, as for a time-out, though the program has finished.
    bool finished = process.state() == QProcess::NotRunning;
    if (!finished)
        finished = co_await qCoro(process).waitForFinished(limit);
    if (!finished) {
        // The kill is followed by a blocking wait of up to one second, so that the process can end
        // before QProcess is destroyed by the throw.
        process.kill();
        process.waitForFinished(1000);
        throw ProcessTimeoutException();
    }
    ProcessResult result;
    // A crash has no usable exit code; -1 makes it fail a caller's test for 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    co_return result;
}

} // namespace velmoro
