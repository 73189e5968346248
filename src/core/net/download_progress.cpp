/*
 * Turns raw byte counts and elapsed time into one progress report, with 0 wherever a division
 * would lack a usable divisor.
 */
#include "core/net/download_progress.h"

#include <cmath>

namespace velmoro {

DownloadProgress measuredProgress(qint64 done, qint64 total, qint64 remainingBytes, double elapsedSeconds)
{
    DownloadProgress report;
    report.fraction = total != 0 ? double(done) / double(total) : 0.0;
    report.bytesDone = done;
    report.totalBytes = total;
    report.bytesPerSecond = elapsedSeconds > 0 ? double(done) / elapsedSeconds : 0.0;
    // Rounded up: 10 bytes left at 4 per second give 3.
    report.remainingSeconds =
        report.bytesPerSecond > 0 ? qint64(std::ceil(double(remainingBytes) / report.bytesPerSecond)) : 0;
    return report;
}

} // namespace velmoro
