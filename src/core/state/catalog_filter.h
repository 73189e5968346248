#pragma once
// The catalogue's pure search and category rules. The page keeps only what the
// player entered; every list here keeps the order of its input.

#include "core/models/launcher_game.h"
#include "core/models/launcher_game_category.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmoro::catalog_filter {

QString normalizeSearch(const QString &text);
// "id:…", else "url:…", else "name:…" (trimmed); never empty.
QString categoryKey(const LauncherGameCategory &category);
bool sameCategory(const LauncherGameCategory &a, const std::optional<LauncherGameCategory> &b);
std::optional<LauncherGameCategory> findCategoryByKey(const QList<LauncherGameCategory> &categories,
                                                      const std::optional<QString> &key);
// Server categories first, then the games' own; the first one seen per key wins.
QList<LauncherGameCategory> mergedCategories(const QList<LauncherGameCategory> &serverCategories,
                                             const QList<LauncherGamePtr> &games);
int gamesCountForCategory(const QList<LauncherGamePtr> &games, const LauncherGameCategory &category);

QString gameSearchText(const LauncherGame &game, const QString &language);
QString categorySearchText(const LauncherGameCategory &category, const QString &language);

QList<LauncherGameCategory> filteredCategories(const QList<LauncherGameCategory> &categories, const QString &language,
                                               const QString &query);
QList<LauncherGamePtr> filteredGames(const QList<LauncherGamePtr> &games,
                                     const std::optional<LauncherGameCategory> &selected, const QString &language,
                                     const QString &query);

// The categories worth a tile: those with a game, plus the selected one.
QList<LauncherGameCategory> visibleCategories(const QList<LauncherGameCategory> &categories,
                                              const QList<LauncherGamePtr> &games,
                                              const std::optional<LauncherGameCategory> &selected);

} // namespace velmoro::catalog_filter
