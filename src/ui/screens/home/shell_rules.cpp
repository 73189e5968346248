/*
 * Turns plain values such as widths, heights, flags and task lists into the shell's decisions,
 * without touching a widget or keeping state between calls. The sidebar rules build on each other:
 * a set of sizes gives a needed height, and comparing that with the real height picks the set and
 * stretches its rows. The two back rules must agree with each other, and the grid rules clamp
 * their results so that a tiny or huge width still gives a usable number of columns.
 */
#include "ui/screens/home/shell_rules.h"

#include <algorithm>
#include <cmath>

namespace velmoro::home_shell {

// The names stand in the order of LauncherSection, whose value is the index. A new section needs
// its name at the same position, or later ones shift and the last reads past the array.
QString sectionText(LauncherSection section)
{
    static const char *const names[] = {"home",     "catalog", "screenshots", "moderation",
                                        "settings", "friends", "messenger",   "character"};
    return QStringLiteral("_LauncherSection.") + QLatin1String(names[static_cast<int>(section)]);
}

// The messenger wins when both flags are set, so onboarding does not open first then.
LauncherSection initialSection(bool startInMessenger, bool showOnboarding)
{
    if (startInMessenger)
        return LauncherSection::messenger;
    if (showOnboarding)
        return LauncherSection::character;
    return LauncherSection::home;
}

bool isDesktopWidth(int width)
{
    return width >= desktopBreakpoint;
}

// Designated initializers must follow the order in which SidebarMetrics declares its fields; a
// field left out would silently become 0.
SidebarMetrics sidebarMetrics(bool compact)
{
    if (compact)
        return {.compact = true,
                .marginTop = 10,
                .marginBottom = 10,
                .spacing = 6,
                .logoHeight = 30,
                .groupTitleHeight = 20,
                .rowHeight = 34,
                .iconSize = 22,
                .rowSpacing = 2,
                .groupGap = 8,
                .tileHeight = 50,
                .tileMargin = 4,
                .signOutHeight = 34};
    return {.compact = false,
            .marginTop = 18,
            .marginBottom = 16,
            .spacing = 10,
            .logoHeight = 42,
            .groupTitleHeight = 26,
            .rowHeight = 48,
            .iconSize = 25,
            .rowSpacing = 4,
            .groupGap = 16,
            .tileHeight = 62,
            .tileMargin = 10,
            .signOutHeight = 44};
}

SidebarMetrics sidebarTightMetrics()
{
    return {.compact = true,
            .marginTop = 6,
            .marginBottom = 6,
            .spacing = 4,
            .logoHeight = 24,
            .groupTitleHeight = 16,
            .rowHeight = 30,
            .iconSize = 20,
            .rowSpacing = 0,
            .groupGap = 4,
            .tileHeight = 44,
            .tileMargin = 2,
            .signOutHeight = 30};
}

// Two titles and n rows make n + 2 items, hence n + 1 spacings. The sum comes to 356 + 52n at the
// full sizes, 258 + 36n at the compact and 206 + 30n at the tight ones. Any new part of the column
// must be added here, or the sidebar will think it fits when it does not.
int sidebarNeededHeight(const SidebarMetrics &m, int entries)
{
    // The list: two titles and the rows, spaced apart, and the gap between the groups.
    const int list = 2 * m.groupTitleHeight + entries * m.rowHeight + (entries + 1) * m.rowSpacing + m.groupGap;
    // Logo, list, balance tile, user tile and Log out, with the column's spacing between them.
    return m.marginTop + m.logoHeight + list + 2 * m.tileHeight + m.signOutHeight + 4 * m.spacing + m.marginBottom;
}

// An exact fit still counts as full: nine entries stay full at 824 px and turn compact at 823 px.
bool sidebarCompact(int height, int entries)
{
    return sidebarNeededHeight(sidebarMetrics(false), entries) > height;
}

SidebarMetrics sidebarMetricsFor(int height, int entries)
{
    const bool compact = sidebarCompact(height, entries);
    SidebarMetrics metrics = sidebarMetrics(compact);
    // Besides keeping the full sizes, this return protects the divisions by entries below from
    // zero.
    if (!compact || entries <= 0)
        return metrics;
    if (sidebarNeededHeight(metrics, entries) > height) {
        metrics = sidebarTightMetrics();
        const int room = height - sidebarNeededHeight(metrics, entries);
        // With nine entries at 500 px the tight column needs 476, so 24 / 9 adds 2 px and rows
        // become 32. At 400 px room is negative, and the lower bound keeps rows at 30 while the
        // list has to scroll. The upper bound is the compact 34.
        metrics.rowHeight =
            std::clamp(metrics.rowHeight + room / entries, metrics.rowHeight, sidebarMetrics(true).rowHeight);
        return metrics;
    }
    const int full = sidebarMetrics(false).rowHeight;
    const int room = height - sidebarNeededHeight(metrics, entries);
    // With nine entries at 640 px the compact column needs 582, so 58 / 9 adds 6 px and rows
    // become 40. Integer division rounds down, so the rows never take more than the room.
    metrics.rowHeight = std::clamp(metrics.rowHeight + room / entries, metrics.rowHeight, full);
    // Nine entries at 700 px get 47 px rows, tall enough for the full 25 px icon; the other sizes
    // stay compact.
    if (metrics.rowHeight >= 44)
        metrics.iconSize = sidebarMetrics(false).iconSize;
    return metrics;
}

// The order matters: an open game is closed before its section is left. From character, back leads
// to settings first and home on the next step. dialogOpen counts only in the messenger.
NestedBack nestedBackFor(bool gameSelected, LauncherSection section, bool dialogOpen)
{
    if (gameSelected)
        return NestedBack::closeGame;
    if (section == LauncherSection::messenger && dialogOpen)
        return NestedBack::closeDialog;
    if (section == LauncherSection::character)
        return NestedBack::openSettings;
    if (section != LauncherSection::home)
        return NestedBack::openHome;
    return NestedBack::nothing;
}

// Has to be true exactly when nestedBackFor returns something other than nothing; change both
// together, or a back button may appear that does nothing.
bool mobileCanGoBack(bool gameSelected, LauncherSection section, bool dialogOpen)
{
    if (gameSelected)
        return true;
    if (section == LauncherSection::messenger && dialogOpen)
        return true;
    return section != LauncherSection::home;
}

// A desktop width of 1000 gives 1000 / 190 = 5 columns; a narrow 360 gives 360 / 150 = 2.
int homeGridColumns(double width, bool isDesktop)
{
    const int raw = static_cast<int>(std::floor(width / (isDesktop ? 190.0 : 150.0)));
    return std::clamp(raw, isDesktop ? 3 : 2, 6);
}

// A narrow page stops at 3 columns here, while the home grid may reach 6.
int catalogTileColumns(double width, bool isDesktop)
{
    if (isDesktop)
        return std::clamp(static_cast<int>(std::floor(width / 190.0)), 3, 6);
    return std::clamp(static_cast<int>(std::floor(width / 145.0)), 2, 3);
}

// Shares out what the 10 px gaps leave: 360 px in 2 columns gives (360 - 10) / 2 = 175 px each.
// columns must be at least 1; catalogTileColumns gives 2 or more.
double catalogTileWidth(double width, int columns)
{
    return (width - (columns - 1) * 10.0) / columns;
}

std::optional<DownloadTask> primaryDownloadTask(const QList<DownloadTask> &downloads)
{
    // The downloading tasks with the launcher's update moved behind all others.
    const DownloadTask *update = nullptr;
    for (const DownloadTask &task : downloads) {
        if (task.status() != DownloadStatus::downloading)
            continue;
        // The first such task in list order wins, even if the launcher's update stands before it.
        if (task.id() != QLatin1String("launcher-update"))
            return task;
        if (!update)
            update = &task;
    }
    // The pointer leads into the caller's list, so the task is copied out before returning.
    if (update)
        return *update;
    return std::nullopt;
}

int downloadPercent(double progress)
{
    // Halves round up: 0.5 % shows as 1 %. NaN shows as 0 %, infinities clamp.
    if (!std::isfinite(progress))
        return progress > 0 ? 100 : 0;
    const double clamped = std::clamp(100.0 * progress, 0.0, 100.0);
    // The tiny addition lifts products that floating point leaves just under a half. A progress of
    // 0.995 already shows as 100, so 100 does not prove that a download is finished.
    return static_cast<int>(std::floor(clamped + 0.5 + 1e-9));
}

// Builds the path without checking that the picture exists: "puzzle" gives
// ":/assets/mobile/icons/gameCategories/puzzle.png" either way.
std::optional<QString> categoryIconAssetPath(const QString &categoryId)
{
    if (categoryId.isEmpty() || categoryId.size() > 64)
        return std::nullopt;
    for (const QChar c : categoryId) {
        // Plain ASCII ranges rather than QChar::isLetter, which would admit letters of other
        // scripts. Dots and slashes are refused, so "../x" gives no path.
        const bool plain =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!plain)
            return std::nullopt;
    }
    return QStringLiteral(":/assets/mobile/icons/gameCategories/") + categoryId + QStringLiteral(".png");
}

} // namespace velmoro::home_shell
