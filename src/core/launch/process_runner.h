#pragma once
// Runs a program directly (no shell) to its end, with a time limit.

#include "core/launch/process_start_exception.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

#include <QCoro/QCoroTask>

namespace velmoro {

struct ProcessResult {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

// The program ran past its limit and was killed.
class ProcessTimeoutException : public VelmoroError {
public:
    ProcessTimeoutException()
        : VelmoroError(QStringLiteral("process timed out"))
    {}
};

using ProcessRunner = std::function<QCoro::Task<ProcessResult>(
    QString program, QStringList arguments, QString workingDirectory, std::chrono::milliseconds limit)>;

// The default runner: output read as UTF-8 (invalid bytes replaced); a
// program that cannot start throws ProcessStartException at once, one that
// passes its limit is killed (ProcessTimeoutException).
QCoro::Task<ProcessResult> runProcess(QString program, QStringList arguments, QString workingDirectory,
                                      std::chrono::milliseconds limit);

} // namespace velmoro
