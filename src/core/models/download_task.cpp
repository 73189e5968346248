/*
 * Builds an updated task from the old one and a set of changes, leaving the old one untouched.
 */
#include "core/models/download_task.h"

namespace velmoro {

DownloadTask DownloadTask::copyWith(const Changes &changes) const
{
    // Starting from a full copy carries over id, title and current version, which Changes has no
    // members for.
    Fields next = m_fields;
    next.status = changes.status.value_or(m_fields.status);
    next.progress = changes.progress.value_or(m_fields.progress);
    next.speedLabel = changes.speedLabel.value_or(m_fields.speedLabel);
    next.remainingLabel = changes.remainingLabel.value_or(m_fields.remainingLabel);
    next.bytesDownloaded = changes.bytesDownloaded.value_or(m_fields.bytesDownloaded);
    next.totalBytes = changes.totalBytes.value_or(m_fields.totalBytes);
    next.errorMessage = changes.errorMessage;
    return DownloadTask(std::move(next));
}

} // namespace velmoro
