/*
 * Carries the details of a failed launch from the place that throws to the place that reports it.
 * The message goes to the VelmoroError base, and the exit code, log path and captured output are
 * kept beside it.
 */
#pragma once

#include "core/utils/velmoro_error.h"

#include <optional>

namespace velmoro {

// The game could not be started, or ended within its first two seconds.
class GameProcessLaunchException : public VelmoroError {
public:
    // Only the message is required. Exit code and log path stay empty unless given, so a handler
    // must test them before reading.
    explicit GameProcessLaunchException(const QString &message, std::optional<qint64> exitCode = std::nullopt,
                                        std::optional<QString> logPath = std::nullopt, QString capturedOutput = {})
        : VelmoroError(message)
        , m_exitCode(exitCode)
        , m_logPath(std::move(logPath))
        , m_capturedOutput(std::move(capturedOutput))
    {}

    const std::optional<qint64> &exitCode() const { return m_exitCode; }
    const std::optional<QString> &logPath() const { return m_logPath; }
    const QString &capturedOutput() const { return m_capturedOutput; }

private:
    std::optional<qint64> m_exitCode;
    std::optional<QString> m_logPath;
    QString m_capturedOutput;
};

} // namespace velmoro
