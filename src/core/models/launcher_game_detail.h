#pragma once

#include "core/models/launcher_game.h"

namespace velmoro {

// The game-detail result; its game carries the control map when there is one.
class LauncherGameDetail {
public:
    explicit LauncherGameDetail(LauncherGamePtr game)
        : game_(std::move(game))
    {}
    const LauncherGamePtr &game() const { return game_; }

private:
    LauncherGamePtr game_;
};

} // namespace velmoro
