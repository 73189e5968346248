#include "core/models/launcher_friend_presence.h"

namespace velmoro {

LauncherFriendPresence LauncherFriendPresence::copyWith(std::optional<QString> gameTitle) const {
  Fields next = f_;
  if (gameTitle) {
    next.gameTitle = std::move(gameTitle);
  }
  return LauncherFriendPresence(std::move(next));
}

bool LauncherFriendPresence::isPlaying() const {
  return f_.state.toUpper() == QLatin1String("PLAYING") && !f_.gameId.isEmpty();
}

} // namespace velmoro
