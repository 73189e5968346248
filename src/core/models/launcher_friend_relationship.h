#pragma once

#include <QString>

namespace velmoro {

// Relation of a user to the signed-in player. The friend actions follow this
// order (add, remove, accept, cancel request, nothing).
enum class LauncherFriendRelationship { none, friends, incoming, outgoing, self };

// "LauncherFriendRelationship." followed by the value's name.
QString toText(LauncherFriendRelationship relationship);

} // namespace velmoro
