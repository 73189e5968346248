#pragma once
// Failures of the launcher backend's runtime endpoints and manifests. A
// download error of their files is the base class: the installers treat both
// alike.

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
