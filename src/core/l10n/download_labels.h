#pragma once
// The download records of the installers and the updater: the task builder,
// the speed and remaining-time labels, and the record of a progress report.

#include "core/l10n/launcher_localizations.h"
#include "core/models/download_task.h"
#include "core/net/download_progress.h"

#include <functional>

namespace velmoro {

using DownloadTaskCallback = std::function<void(const DownloadTask &)>;

// "0 MB/s" at or below 0; below 1 MB/s in KB/s (one decimal below 10 KB/s);
// then one decimal below 10 MB/s, none from 10 up.
QString formatSpeed(double bytesPerSecond);
// "Waiting" below 1 s, "42s" below a minute, else "2m 5s".
QString formatRemaining(qint64 seconds, const AppStrings &strings);

// One installer's record builder: fixed id, title and version text.
struct DownloadTaskBuilder {
    QString id;
    QString title;
    QString currentVersion;

    // Progress clamped to 0..1; speed "Downloading" while downloading, else
    // "0 MB/s"; byte counts 0; no error message.
    DownloadTask operator()(const AppStrings &strings, DownloadStatus status, const QString &remainingLabel,
                            double progress) const;
};

// The downloading record of a progress report: its speed and remaining time
// as labels, its byte counts as they are.
DownloadTask downloadingTask(const DownloadTaskBuilder &builder, const AppStrings &strings,
                             const DownloadProgress &progress);
// Hands `onTask` the downloading record of every report; empty when `onTask` is.
DownloadProgressCallback downloadingTasks(DownloadTaskCallback onTask, AppStrings strings, DownloadTaskBuilder builder);

} // namespace velmoro
