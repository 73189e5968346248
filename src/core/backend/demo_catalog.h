#pragma once
// The built-in demonstration catalogue: three games and three categories that
// stand in whenever the games service cannot be read.

#include "core/models/launcher_game_catalog.h"
#include "core/models/launcher_game_detail.h"

namespace velmoro {

class DemoCatalog {
public:
    // Games survival, sky, creative; new games reversed; the first as favourite.
    static LauncherGameCatalog catalog();
    // The demonstration game with exactly this id, else the first one.
    static LauncherGameDetail detail(const QString &id);
    static bool hasGame(const QString &id);
    static QList<LauncherGameCategory> categories();
};

} // namespace velmoro
