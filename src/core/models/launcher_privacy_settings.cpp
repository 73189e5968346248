#include "core/models/launcher_privacy_settings.h"

namespace velmoro {

LauncherPrivacySettings LauncherPrivacySettings::copyWith(const Changes &changes) const {
  return LauncherPrivacySettings({
      .privateProfile = changes.privateProfile.value_or(f_.privateProfile),
      .messages = changes.messages.value_or(f_.messages),
      .gameInvites = changes.gameInvites.value_or(f_.gameInvites),
      .groupInvites = changes.groupInvites.value_or(f_.groupInvites),
      .friendRequests = changes.friendRequests.value_or(f_.friendRequests),
      .presence = changes.presence.value_or(f_.presence),
  });
}

} // namespace velmoro
