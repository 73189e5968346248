#pragma once
// Failures of the launcher backend's runtime endpoints and of file downloads.

#include <QString>

#include <stdexcept>

namespace velmoro {

class RuntimeManifestException : public std::runtime_error {
public:
    RuntimeManifestException(const QString &message, bool retryable)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_retryable(retryable)
    {}

    const QString &message() const { return m_message; }
    // Whether a file download may try again after this failure.
    bool retryable() const { return m_retryable; }

private:
    QString m_message;
    bool m_retryable;
};

// A transport failure (time-out, socket, TLS, protocol) of one file download.
// Carries the platform's own error text; always worth another attempt.
class DownloadTransportException : public std::runtime_error {
public:
    explicit DownloadTransportException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A file-system failure while writing, deleting or renaming a download.
class DownloadFileException : public std::runtime_error {
public:
    explicit DownloadFileException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace velmoro
