#pragma once

#include "core/models/launcher_game.h"

namespace velmoro {

// The game-detail result; its game carries the control map when there is one.
class LauncherGameDetail {
public:
    explicit LauncherGameDetail(LauncherGamePtr game)
        : m_game(std::move(game))
    {}
    const LauncherGamePtr &game() const { return m_game; }

private:
    LauncherGamePtr m_game;
};

} // namespace velmoro
