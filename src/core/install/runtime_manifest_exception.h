#pragma once
// Failures of the launcher backend's runtime endpoints and manifests. They are
// download errors too, so one catch (and one retry rule) takes both.

#include "core/net/download_errors.h"

#include <QString>

namespace velmoro {

class RuntimeManifestException : public DownloadException {
public:
    RuntimeManifestException(const QString &message, bool retryable)
        : DownloadException(message, retryable)
    {}
};

} // namespace velmoro
