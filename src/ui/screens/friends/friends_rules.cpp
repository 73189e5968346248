/*
 * Turns friend data into the decisions the friends screens show: search or not, online or not, the
 * second line of a row, the action on offer and the relationship after it. The functions keep no
 * state and read only their arguments, so the same input gives the same answer. An action starts
 * in actionFor; once it has ended, relationshipAfterAction combines the session's snapshot with
 * the old relationship and the outcome.
 */
#include "ui/screens/friends/friends_rules.h"

namespace velmoro::friends_rules {

bool isSearchText(const QString &text)
{
    return text.trimmed().size() >= minimumQueryLength;
}

bool isOnline(const std::optional<LauncherFriendPresence> &presence)
{
    // Absent presence counts as offline, and leaving here keeps the dereferences below valid.
    if (!presence)
        return false;
    return presence->isPlaying() || presence->state().toUpper() == QLatin1String("ONLINE");
}

SecondaryLine secondaryLineOf(const LauncherFriend &person)
{
    const auto &presence = person.presence();
    if (presence && presence->isPlaying()) {
        // A missing title becomes an empty one, so both cases fall back to the game id.
        const QString title = presence->gameTitle().value_or(QString());
        return {title.isEmpty() ? presence->gameId() : title, true};
    }
    return {QStringLiteral("@") + person.login(), false};
}

FriendAction actionFor(LauncherFriendRelationship relationship)
{
    switch (relationship) {
    case LauncherFriendRelationship::none:
        return FriendAction::sendRequest;
    case LauncherFriendRelationship::friends:
        return FriendAction::removeFriend;
    case LauncherFriendRelationship::incoming:
        return FriendAction::acceptRequest;
    case LauncherFriendRelationship::outgoing:
        return FriendAction::cancelRequest;
    case LauncherFriendRelationship::self:
        break;
    }
    return FriendAction::nothing;
}

namespace {

bool friendsRulesListed(const QList<LauncherFriend> &list, const QString &userId)
{
    for (const LauncherFriend &entry : list)
        if (entry.userId() == userId)
            return true;
    return false;
}

} // namespace

LauncherFriendRelationship relationshipAfterAction(const LauncherFriendsSnapshot &snapshot, const QString &userId,
                                                   LauncherFriendRelationship before, ActionOutcome outcome)
{
    using Relationship = LauncherFriendRelationship;
    // A listing outranks the outcome: a player still in the friends list reads as a friend even
    // after a succeeded removal.
    if (friendsRulesListed(snapshot.friends(), userId))
        return Relationship::friends;
    if (friendsRulesListed(snapshot.incoming(), userId))
        return Relationship::incoming;
    if (friendsRulesListed(snapshot.outgoing(), userId))
        return Relationship::outgoing;
    // A refused or unconfirmed action changed nothing.
    if (outcome != ActionOutcome::succeeded)
        return before;
    switch (before) {
    case Relationship::none:
        return Relationship::outgoing;
    case Relationship::incoming:
        return Relationship::friends;
    // Withdrawing a request and removing a friend both end with no relationship.
    case Relationship::outgoing:
    case Relationship::friends:
        return Relationship::none;
    case Relationship::self:
        break;
    }
    return Relationship::self;
}

QList<LauncherFriend> miniFriendsOf(const QList<LauncherFriend> &friends)
{
    // mid() stops at the end of the list, so 30 friends give the first 12 and 5 give all 5.
    return friends.mid(0, profileMiniFriendLimit);
}

} // namespace velmoro::friends_rules
