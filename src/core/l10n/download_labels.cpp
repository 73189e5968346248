/*
 * Turns raw download progress into the DownloadTask records shown to the user. downloadingTasks
 * wraps a task callback as a progress callback; each report passes through downloadingTask, which
 * has the builder make a base record and then replaces its speed label and byte counts.
 */
#include "core/l10n/download_labels.h"

#include <algorithm>
#include <cmath>

namespace velmoro {

QString formatSpeed(double bytesPerSecond)
{
    // Written as a negated test so that NaN is caught too; "<= 0" would let it through.
    if (!(bytesPerSecond > 0))
        return QStringLiteral("0 MB/s");
    // A slow line in kilobytes: "0.0 MB/s" would read as a stall.
    const double kb = bytesPerSecond / 1024.0;
    // The unit and the decimal are chosen on the rounded figure: never "10.0" or "1024".
    if (std::llround(kb * 10) < 100)
        return QString::number(kb, 'f', 1) + QStringLiteral(" KB/s");
    // 1023.6 KB rounds to 1024 and so moves on to the next unit, where it reads "1.0 MB/s".
    if (std::llround(kb) < 1024)
        return QString::number(std::llround(kb)) + QStringLiteral(" KB/s");
    const double mb = bytesPerSecond / 1048576.0;
    // 9.96 MB gives 99.6, rounded to 100, so it is shown as "10 MB/s".
    if (std::llround(mb * 10) < 100)
        return QString::number(mb, 'f', 1) + QStringLiteral(" MB/s");
    return QString::number(std::llround(mb)) + QStringLiteral(" MB/s");
}

QString formatRemaining(qint64 seconds, const AppStrings &strings)
{
    if (seconds < 1)
        return strings.waiting();
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    // Minutes are not turned into hours: 3725 seconds reads "62m 5s".
    return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
}

DownloadTask DownloadTaskBuilder::operator()(const AppStrings &strings, DownloadStatus status,
                                             const QString &remainingLabel, double progress) const
{
    DownloadTask::Fields fields;
    fields.id = id;
    fields.title = title;
    fields.currentVersion = currentVersion;
    fields.status = status;
    // NaN needs its own test because std::clamp returns it unchanged.
    fields.progress = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    fields.speedLabel = status == DownloadStatus::downloading ? strings.downloading() : QStringLiteral("0 MB/s");
    fields.remainingLabel = remainingLabel;
    return DownloadTask(std::move(fields));
}

DownloadTask downloadingTask(const DownloadTaskBuilder &builder, const AppStrings &strings,
                             const DownloadProgress &progress)
{
    DownloadTask::Changes changes;
    changes.speedLabel = formatSpeed(progress.bytesPerSecond);
    changes.bytesDownloaded = progress.bytesDone;
    changes.totalBytes = progress.totalBytes;
    return builder(strings, DownloadStatus::downloading, formatRemaining(progress.remainingSeconds, strings),
                   progress.fraction)
        .copyWith(changes);
}

DownloadProgressCallback downloadingTasks(DownloadTaskCallback onTask, AppStrings strings, DownloadTaskBuilder builder)
{
    // An empty callback lets the caller test for it; a wrapper around an empty onTask would throw
    // when called.
    if (!onTask)
        return {};
    // The callback owns all it uses and can outlive this call. Its language stays the one passed
    // in, even if the launcher's language changes during the download.
    return [onTask = std::move(onTask), strings = std::move(strings), builder = std::move(builder)](
               const DownloadProgress &progress) { onTask(downloadingTask(builder, strings, progress)); };
}

} // namespace velmoro
