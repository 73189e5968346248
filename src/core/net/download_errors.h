#pragma once
// Failures of one file download, whatever the installer or updater behind
// it. Every one says whether another attempt may help, so the retry rule
// is one line.

#include "core/utils/velmoro_error.h"

#include <QString>

namespace velmoro {

// A download that failed on the network side or delivered the wrong bytes.
class DownloadException : public VelmoroError {
public:
    DownloadException(const QString &message, bool retryable)
        : VelmoroError(message)
        , m_retryable(retryable)
    {}

    // Whether a file download may try again after this failure.
    bool retryable() const { return m_retryable; }

private:
    bool m_retryable;
};

// A transport failure (time-out, socket, TLS, protocol) of one file download.
// Carries the platform's own error text; always worth another attempt.
class DownloadTransportException : public DownloadException {
public:
    explicit DownloadTransportException(const QString &message)
        : DownloadException(message, true)
    {}
};

// A file-system failure while writing, deleting or renaming a download. Not
// retried: a full disk or a folder we may not write to stays so.
class DownloadFileException : public DownloadException {
public:
    explicit DownloadFileException(const QString &message)
        : DownloadException(message, false)
    {}
};

// The run's token was cancelled. Never retried.
class DownloadCancelledException : public DownloadException {
public:
    DownloadCancelledException()
        : DownloadException(QStringLiteral("Download cancelled."), false)
    {}
};

// The bytes arrived but are not the file expected: its size or its SHA-256
// differs. Retryable, like any damaged transfer.
class DownloadCheckException : public DownloadException {
public:
    enum class Check { size, sha256 };
    DownloadCheckException(const QString &message, Check check, qint64 received)
        : DownloadException(message, true)
        , m_check(check)
        , m_received(received)
    {}
    Check check() const { return m_check; }
    // Bytes received, or the declared length when that is larger.
    qint64 received() const { return m_received; }

private:
    Check m_check;
    qint64 m_received;
};

// The file request was answered with a status outside 200-299.
class DownloadStatusException : public DownloadException {
public:
    DownloadStatusException(const QString &message, int status, bool retryable)
        : DownloadException(message, retryable)
        , m_status(status)
    {}
    int status() const { return m_status; }

private:
    int m_status;
};

} // namespace velmoro
