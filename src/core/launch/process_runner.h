#pragma once
// Runs a program directly (no shell) to its end, with a time limit.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <stdexcept>

#include <QCoro/QCoroTask>

namespace velmoro {

struct ProcessResult {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

class ProcessStartException : public std::runtime_error {
public:
    explicit ProcessStartException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class ProcessTimeoutException : public std::runtime_error {
public:
    ProcessTimeoutException()
        : std::runtime_error("process timed out")
    {}
};

using ProcessRunner = std::function<QCoro::Task<ProcessResult>(
    QString program, QStringList arguments, QString workingDirectory, std::chrono::milliseconds limit)>;

// The default runner: output read as UTF-8 (invalid bytes replaced); a
// process that passes its limit is killed.
QCoro::Task<ProcessResult> runProcess(QString program, QStringList arguments, QString workingDirectory,
                                      std::chrono::milliseconds limit);

} // namespace velmoro
