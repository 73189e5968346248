#pragma once

#include "core/models/launcher_game_creator.h"

namespace velmoro {

// The developer of a submitted game carries the creator's fields; the
// moderation reader fills a missing id or login with the other one.
using ModerationDeveloper = LauncherGameCreator;

} // namespace velmoro
