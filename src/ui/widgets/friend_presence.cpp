/*
 * Builds a friend's caption, with isPlaying() checked first because label() dereferences the
 * presence.
 */
#include "ui/widgets/friend_presence.h"

namespace velmoro::friend_presence {

bool isPlaying(const LauncherFriend &friendEntry)
{
    return friendEntry.presence() && friendEntry.presence()->isPlaying();
}

QString label(const AppStrings &texts, const LauncherFriend &friendEntry)
{
    if (!isPlaying(friendEntry))
        return friendEntry.login();
    const LauncherFriendPresence &presence = *friendEntry.presence();
    const QString title = presence.gameTitle().value_or(QString()).trimmed();
    // A missing or blank title falls back to the id: "42" reads as "#42".
    const QString game = title.isEmpty() ? QStringLiteral("#") + presence.gameId() : title;
    return friendEntry.login() + QStringLiteral(" · ") + texts.playingGame(game);
}

} // namespace velmoro::friend_presence
