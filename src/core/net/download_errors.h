#pragma once
// Failures of one file download, whatever the installer or updater behind it.

#include "core/utils/velmoro_error.h"

#include <QString>

namespace velmoro {

// A download that failed on the network side or delivered the wrong bytes.
// Whether another attempt may help travels with it.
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
class DownloadTransportException : public VelmoroError {
public:
    explicit DownloadTransportException(const QString &message)
        : VelmoroError(message)
    {}
};

// A file-system failure while writing, deleting or renaming a download. Not
// retried: a full disk or a folder we may not write to stays so.
class DownloadFileException : public VelmoroError {
public:
    explicit DownloadFileException(const QString &message)
        : VelmoroError(message)
    {}
};

} // namespace velmoro
