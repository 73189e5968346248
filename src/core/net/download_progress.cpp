#include "core/net/download_progress.h"

#include <algorithm>
#include <cmath>

namespace velmoro {

QString formatSpeed(double bytesPerSecond)
{
    if (!(bytesPerSecond > 0))
        return QStringLiteral("0 MB/s");
    const double mb = bytesPerSecond / 1048576.0;
    if (mb < 10)
        return QString::number(mb, 'f', 1) + QStringLiteral(" MB/s");
    return QString::number(std::llround(mb)) + QStringLiteral(" MB/s");
}

QString formatRemaining(qint64 seconds, const AppStrings &strings)
{
    if (seconds < 1)
        return strings.waiting();
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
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
    fields.progress = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    fields.speedLabel = status == DownloadStatus::downloading ? strings.downloading() : QStringLiteral("0 MB/s");
    fields.remainingLabel = remainingLabel;
    return DownloadTask(std::move(fields));
}

} // namespace velmoro
