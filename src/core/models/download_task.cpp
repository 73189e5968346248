#include "core/models/download_task.h"

namespace velmoro {

DownloadTask DownloadTask::copyWith(const Changes &changes) const {
  Fields next = f_;
  next.status = changes.status.value_or(f_.status);
  next.progress = changes.progress.value_or(f_.progress);
  next.speedLabel = changes.speedLabel.value_or(f_.speedLabel);
  next.remainingLabel = changes.remainingLabel.value_or(f_.remainingLabel);
  next.bytesDownloaded = changes.bytesDownloaded.value_or(f_.bytesDownloaded);
  next.totalBytes = changes.totalBytes.value_or(f_.totalBytes);
  next.errorMessage = changes.errorMessage;
  return DownloadTask(std::move(next));
}

} // namespace velmoro
