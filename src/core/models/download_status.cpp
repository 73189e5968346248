/*
 * Maps each download status to a fixed text without reading any other state. The switch has no
 * default, so a compiler that checks enum switches can warn when a new status has no case.
 */
#include "core/models/download_status.h"

namespace velmoro {

QString toText(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::queued:
        return QStringLiteral("DownloadStatus.queued");
    case DownloadStatus::downloading:
        return QStringLiteral("DownloadStatus.downloading");
    case DownloadStatus::paused:
        return QStringLiteral("DownloadStatus.paused");
    case DownloadStatus::verifying:
        return QStringLiteral("DownloadStatus.verifying");
    case DownloadStatus::complete:
        return QStringLiteral("DownloadStatus.complete");
    case DownloadStatus::failed:
        return QStringLiteral("DownloadStatus.failed");
    case DownloadStatus::cancelled:
        return QStringLiteral("DownloadStatus.cancelled");
    }
    // Reached only by a number cast to the enum that matches none of its values.
    return QStringLiteral("DownloadStatus.unknown");
}

} // namespace velmoro
