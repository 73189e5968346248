#pragma once
// A strip of one game's local screenshots for the game page, with a button
// that opens the gallery; a tile opens the viewer over the strip's list.

#include "core/l10n/launcher_localizations.h"
#include "core/models/game_screenshot.h"
#include "ui/widgets/screenshot_strip.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QScrollArea;

namespace velmoro {

class GameScreenshotPreview : public ScreenshotStrip {
    Q_OBJECT
public:
    // `listed`: what the gallery holds, the only files the viewer may read.
    GameScreenshotPreview(const AppStrings &texts, QList<GameScreenshot> screenshots, QList<GameScreenshot> listed,
                          std::function<void()> onOpenGallery, QWidget *parent = nullptr);

    // Replaces the tiles only when the files changed.
    void setScreenshots(QList<GameScreenshot> screenshots, QList<GameScreenshot> listed) override;
    const QList<GameScreenshot> &screenshots() const { return m_screenshots; }
    QScrollArea *strip() const { return m_strip; }

private:
    void rebuildTiles();

    AppStrings m_texts;
    QList<GameScreenshot> m_screenshots;
    QList<GameScreenshot> m_listed;
    std::function<void()> m_onOpenGallery;
    QString m_signature;
    QScrollArea *m_strip = nullptr;
    QWidget *m_tiles = nullptr;
};

// The strip the game page is handed (a ScreenshotStripMaker).
ScreenshotStrip *makeGameScreenshotPreview(const AppStrings &texts, QList<GameScreenshot> screenshots,
                                           QList<GameScreenshot> listed, std::function<void()> onOpenGallery,
                                           QWidget *parent);

} // namespace velmoro
