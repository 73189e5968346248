#pragma once
// Pure rules of the friends screens: when the page searches, how a row reads,
// which actions a relationship offers, and what a profile shows after an action.

#include "core/models/launcher_friend.h"
#include "core/models/launcher_friends_snapshot.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmoro::friends_rules {

constexpr int searchPauseMs = 320;
constexpr int minimumQueryLength = 2;
constexpr int profileMiniFriendLimit = 12;

// The trimmed text is long enough to search for.
bool isSearchText(const QString &text);

// Playing, or the presence state upper-cased is "ONLINE"; false without presence.
bool isOnline(const std::optional<LauncherFriendPresence> &presence);

// The line under a row's name: the game (title, else id) while playing, else "@login".
struct SecondaryLine {
    QString text;
    bool playing = false;
};
SecondaryLine secondaryLineOf(const LauncherFriend &person);

// What an action does for a relationship.
enum class FriendAction { sendRequest, removeFriend, acceptRequest, cancelRequest, nothing };
FriendAction actionFor(LauncherFriendRelationship relationship);

// How an action on a player ended: it did not run (busy, not confirmed, self),
// the service accepted it, or it failed.
enum class ActionOutcome { notRun, succeeded, failed };

// The relationship a profile shows after an action: the session's lists
// first; otherwise the old one moved on, but only when the action succeeded.
LauncherFriendRelationship relationshipAfterAction(const LauncherFriendsSnapshot &snapshot, const QString &userId,
                                                   LauncherFriendRelationship before, ActionOutcome outcome);

// The first entries of a profile's friends list that its page shows.
QList<LauncherFriend> miniFriendsOf(const QList<LauncherFriend> &friends);

} // namespace velmoro::friends_rules
