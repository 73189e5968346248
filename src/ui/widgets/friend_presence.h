#pragma once
// How a friend's presence reads beside their picture: on the profile's
// friend avatars and the messenger's friend tiles.

#include "core/l10n/launcher_localizations.h"
#include "core/models/launcher_friend.h"

#include <QString>

namespace velmoro::friend_presence {

// Playing needs a game id; the state is compared without regard to case.
bool isPlaying(const LauncherFriend &friendEntry);

// The login, and " · Playing <game>" while the friend plays.
QString label(const AppStrings &texts, const LauncherFriend &friendEntry);

} // namespace velmoro::friend_presence
