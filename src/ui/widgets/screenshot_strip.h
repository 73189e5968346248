#pragma once
// A strip of one game's local screenshots on the game page. The gallery makes
// it (its tiles open the gallery's viewer); the game page places it and hands
// it newer files.

#include "core/l10n/launcher_localizations.h"
#include "core/models/game_screenshot.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace velmoro {

class ScreenshotStrip : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Replaces the tiles only when the files changed; `listed` is what the gallery holds.
    virtual void setScreenshots(QList<GameScreenshot> screenshots, QList<GameScreenshot> listed) = 0;
};

// Makes the strip; `onOpenGallery` opens the gallery for the game.
using ScreenshotStripMaker = std::function<ScreenshotStrip *(const AppStrings &texts, QList<GameScreenshot> screenshots,
                                                             QList<GameScreenshot> listed,
                                                             std::function<void()> onOpenGallery, QWidget *parent)>;

} // namespace velmoro
