#include "core/models/launcher_user_profile.h"

namespace velmoro {

QString LauncherUserProfile::displayName() const {
  return f_.realName.trimmed().isEmpty() ? f_.login : f_.realName;
}

LauncherUserProfile LauncherUserProfile::copyWith(QList<LauncherFriend> friends) const {
  Fields next = f_;
  next.friends = std::move(friends);
  return LauncherUserProfile(std::move(next));
}

} // namespace velmoro
