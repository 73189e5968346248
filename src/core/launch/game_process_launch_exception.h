#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace velmoro {

// The game could not be started, or ended within its first two seconds.
class GameProcessLaunchException : public std::runtime_error {
public:
    explicit GameProcessLaunchException(const QString &message, std::optional<qint64> exitCode = std::nullopt,
                                        std::optional<QString> logPath = std::nullopt, QString capturedOutput = {})
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_exitCode(exitCode)
        , m_logPath(std::move(logPath))
        , m_capturedOutput(std::move(capturedOutput))
    {}

    const QString &message() const { return m_message; }
    const std::optional<qint64> &exitCode() const { return m_exitCode; }
    const std::optional<QString> &logPath() const { return m_logPath; }
    const QString &capturedOutput() const { return m_capturedOutput; }

private:
    QString m_message;
    std::optional<qint64> m_exitCode;
    std::optional<QString> m_logPath;
    QString m_capturedOutput;
};

} // namespace velmoro
