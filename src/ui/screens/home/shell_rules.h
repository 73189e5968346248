#pragma once
// Pure rules of the home shell: section choice, nested back, layout breakpoints,
// grid columns and the download shown in the overlay.

#include "core/models/download_task.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmoro {

enum class LauncherSection { home, catalog, screenshots, moderation, settings, friends, messenger, character };

namespace home_shell {

constexpr int desktopBreakpoint = 900;
constexpr int sidebarWidth = 276;
constexpr int gamesRefreshIntervalMs = 20000;

QString sectionText(LauncherSection section);
LauncherSection initialSection(bool startInMessenger, bool showOnboarding);
bool isDesktopWidth(int width);

// The sidebar's sizes: the full ones while every entry fits, tighter ones
// below that height; its list scrolls only when even those do not fit.
struct SidebarMetrics {
    bool compact;
    int marginTop, marginBottom, spacing; // of the sidebar's column
    int logoHeight, groupTitleHeight, rowHeight, iconSize, rowSpacing, groupGap;
    int tileHeight, tileMargin, signOutHeight;
};
SidebarMetrics sidebarMetrics(bool compact);
// Tighter still, for windows down to the launcher's lowest when the compact
// sizes do not fit (a moderator's nine entries): smaller tiles and gaps.
SidebarMetrics sidebarTightMetrics();
// The whole column's height with `entries` navigation rows shown (two group titles besides).
int sidebarNeededHeight(const SidebarMetrics &metrics, int entries);
bool sidebarCompact(int height, int entries);
// The sizes for a sidebar of that height: compact ones grow their rows back
// towards the full 48 px as far as the room allows; tight ones only up to the
// compact rows, so a lower window never gets taller rows.
SidebarMetrics sidebarMetricsFor(int height, int entries);

// What one step back does inside the shell; first match wins.
enum class NestedBack { closeGame, closeDialog, openSettings, openHome, nothing };
NestedBack nestedBackFor(bool gameSelected, LauncherSection section, bool dialogOpen);
bool mobileCanGoBack(bool gameSelected, LauncherSection section, bool dialogOpen);

int homeGridColumns(double width, bool isDesktop);
int catalogTileColumns(double width, bool isDesktop);
double catalogTileWidth(double width, int columns);

// The downloading task to show; the launcher's own update only when alone.
std::optional<DownloadTask> primaryDownloadTask(const QList<DownloadTask> &downloads);
int downloadPercent(double progress);

// The bundled picture for a category, named by its server id; none for an id
// that is not a plain name (it must never become a path of its own).
std::optional<QString> categoryIconAssetPath(const QString &categoryId);

} // namespace home_shell
} // namespace velmoro
