#pragma once
// Where the screenshot gallery gets its pictures; tests give their own.

#include "core/models/game_screenshot.h"

#include <QList>

#include <QCoro/QCoroTask>

namespace velmoro {

class ScreenshotGalleryDataSource {
public:
    virtual ~ScreenshotGalleryDataSource() = default;
    // Newest first.
    virtual QCoro::Task<QList<GameScreenshot>> loadScreenshots() = 0;
};

} // namespace velmoro
