#pragma once
// The gallery's pure rules: titles and times as shown, the width a picture is
// decoded at, the key that tells a changed file, which group the filter
// shows, the grid's columns and the viewer's bounds.

#include "core/models/game_screenshot.h"
#include "core/state/screenshot_gallery_controller.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmoro::gallery_rules {

// Decode bases: gallery tiles and the viewer 1024, the game page's strip 960.
inline constexpr int tileDecodeBase = 1024;
inline constexpr int previewDecodeBase = 960;
inline constexpr double minZoom = 0.5;
inline constexpr double maxZoom = 8.0;
inline constexpr int tileMaxWidth = 350;
inline constexpr int tileSpacing = 18;
inline constexpr double tileAspect = 1.35;
inline const QString allGamesValue = QStringLiteral("all-games");

// gameTitle, else gameId, else the unknown-game text.
QString groupTitle(const ScreenshotGameGroup &group, const QString &unknown);
QString shotTitle(const GameScreenshot &shot, const QString &unknown);
// "title (count)" for the filter's entry of a group.
QString filterEntryText(const ScreenshotGameGroup &group, const QString &unknown);

// Local time as dd.MM.yyyy, two spaces, HH:mm.
QString formatTimestamp(const QDateTime &time);
// The version label when present and the time, joined by " • ".
QString shotSubtitle(const GameScreenshot &shot);

// round(ratio × base) when narrower than the picture; none means full size.
std::optional<int> decodeWidth(int base, double devicePixelRatio, int pictureWidth);

// path + ":" + modification time in microseconds + ":" + size: a changed file gets a new key.
QString imageKey(const GameScreenshot &shot);

// The key of the one group shown, or none for all groups. The initial game's
// match wins over the picked key; a key no longer among the groups shows all.
std::optional<QString> shownGroupKey(const QList<ScreenshotGameGroup> &groups,
                                     const std::optional<ScreenshotGameGroup> &initialMatch,
                                     const std::optional<QString> &selectedKey);

struct GridShape {
    int columns = 1;
    int tileWidth = 0;
    int tileHeight = 0;
};
// As many columns of at most 350 wide tiles as fit, 18 apart.
GridShape gridShape(int width);
int gridHeight(const GridShape &shape, int count);

// The viewer's start: clamped to the list.
int clampIndex(int index, int count);
double clampZoom(double zoom);
// The neighbour in a direction (-1, +1), or the same index at either end (no wrap-around).
int steppedIndex(int index, int step, int count);

// Whether a file may be read: only a plain file path that the gallery listed
// (no resource or scheme paths, whatever a list handed to a viewer holds).
bool mayReadFile(const QString &path, const QList<GameScreenshot> &listed);

} // namespace velmoro::gallery_rules
