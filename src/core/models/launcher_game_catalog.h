#pragma once

#include "core/models/launcher_game.h"
#include "core/models/launcher_game_category.h"

#include <QList>

namespace velmoro {

// The catalogue result. `newGames` is never empty when `games` is not: the
// reader puts the whole list there when the service names no new games.
class LauncherGameCatalog {
public:
    LauncherGameCatalog(QList<LauncherGamePtr> games, QList<LauncherGamePtr> newGames, QList<LauncherGamePtr> favorites,
                        QList<LauncherGameCategory> categories)
        : games_(std::move(games))
        , newGames_(std::move(newGames))
        , favorites_(std::move(favorites))
        , categories_(std::move(categories))
    {}

    const QList<LauncherGamePtr> &games() const { return games_; }
    const QList<LauncherGamePtr> &newGames() const { return newGames_; }
    const QList<LauncherGamePtr> &favorites() const { return favorites_; }
    const QList<LauncherGameCategory> &categories() const { return categories_; }

private:
    QList<LauncherGamePtr> games_;
    QList<LauncherGamePtr> newGames_;
    QList<LauncherGamePtr> favorites_;
    QList<LauncherGameCategory> categories_;
};

} // namespace velmoro
