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
        : m_games(std::move(games))
        , m_newGames(std::move(newGames))
        , m_favorites(std::move(favorites))
        , m_categories(std::move(categories))
    {}

    const QList<LauncherGamePtr> &games() const { return m_games; }
    const QList<LauncherGamePtr> &newGames() const { return m_newGames; }
    const QList<LauncherGamePtr> &favorites() const { return m_favorites; }
    const QList<LauncherGameCategory> &categories() const { return m_categories; }

private:
    QList<LauncherGamePtr> m_games;
    QList<LauncherGamePtr> m_newGames;
    QList<LauncherGamePtr> m_favorites;
    QList<LauncherGameCategory> m_categories;
};

} // namespace velmoro
