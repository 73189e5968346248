#pragma once
// The games count of every category in one pass over the games: the same
// figures as catalog_filter::gamesCountForCategory for each category, without
// walking all games once per category.

#include "core/models/launcher_game.h"
#include "core/models/launcher_game_category.h"

#include <QList>

namespace velmoro::catalog_counts {

// result[i] is the number of games with a category that is the same as categories[i].
QList<int> gamesCountsForCategories(const QList<LauncherGamePtr> &games, const QList<LauncherGameCategory> &categories);

} // namespace velmoro::catalog_counts
