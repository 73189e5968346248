#pragma once
// How far one download run has come, in numbers only: the layers above turn
// it into the labels and records a player sees.

#include <QtGlobal>

#include <functional>

namespace velmoro {

struct DownloadProgress {
    double fraction = 0; // bytes done of the total; 0 for a total of 0
    qint64 bytesDone = 0;
    qint64 totalBytes = 0;
    double bytesPerSecond = 0;   // since the run began
    qint64 remainingSeconds = 0; // 0 while no speed is known
};

using DownloadProgressCallback = std::function<void(const DownloadProgress &)>;

// The report of `done` bytes of `total` after `elapsedSeconds`, with
// `remainingBytes` still to come (each caller bounds that its own way).
DownloadProgress measuredProgress(qint64 done, qint64 total, qint64 remainingBytes, double elapsedSeconds);

} // namespace velmoro
