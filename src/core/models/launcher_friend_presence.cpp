/*
 * Copies a presence with a new game title and decides whether the friend is in a game.
 */
#include "core/models/launcher_friend_presence.h"

namespace velmoro {

LauncherFriendPresence LauncherFriendPresence::copyWith(std::optional<QString> gameTitle) const
{
    Fields next = m_fields;
    if (gameTitle) {
        next.gameTitle = std::move(gameTitle);
    }
    return LauncherFriendPresence(std::move(next));
}

bool LauncherFriendPresence::isPlaying() const
{
    // Both conditions count: "playing" with an empty gameId gives false.
    return m_fields.state.toUpper() == QLatin1String("PLAYING") && !m_fields.gameId.isEmpty();
}

} // namespace velmoro
