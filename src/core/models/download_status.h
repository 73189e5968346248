#pragma once

#include <QString>

namespace velmoro {

// State of one preparation step. Screens pick labels by position, so the
// order is fixed.
enum class DownloadStatus { queued, downloading, paused, verifying, complete, failed, cancelled };

// "DownloadStatus." followed by the value's name.
QString toText(DownloadStatus status);

} // namespace velmoro
