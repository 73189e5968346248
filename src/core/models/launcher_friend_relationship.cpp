/*
 * Turns a relationship into a fixed text by a switch over the enumerators, with a separate text
 * for a number that matches none of them.
 */
#include "core/models/launcher_friend_relationship.h"

namespace velmoro {

QString toText(LauncherFriendRelationship relationship)
{
    switch (relationship) {
    case LauncherFriendRelationship::none:
        return QStringLiteral("LauncherFriendRelationship.none");
    case LauncherFriendRelationship::friends:
        return QStringLiteral("LauncherFriendRelationship.friends");
    case LauncherFriendRelationship::incoming:
        return QStringLiteral("LauncherFriendRelationship.incoming");
    case LauncherFriendRelationship::outgoing:
        return QStringLiteral("LauncherFriendRelationship.outgoing");
    case LauncherFriendRelationship::self:
        return QStringLiteral("LauncherFriendRelationship.self");
    }
    // Placed after the switch and not in a default case, so that compilers can still warn about an
    // enumerator without a case.
    return QStringLiteral("LauncherFriendRelationship.unknown");
}

} // namespace velmoro
