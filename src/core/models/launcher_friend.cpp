#include "core/models/launcher_friend.h"

namespace velmoro {

QString LauncherFriend::displayName() const {
  return f_.realName.trimmed().isEmpty() ? f_.login : f_.realName;
}

LauncherFriend LauncherFriend::copyWith(std::optional<LauncherFriendPresence> presence,
                                        std::optional<LauncherFriendRelationship> relationship)
    const {
  Fields next = f_;
  if (presence) {
    next.presence = std::move(presence);
  }
  next.relationship = relationship.value_or(f_.relationship);
  return LauncherFriend(std::move(next));
}

} // namespace velmoro
