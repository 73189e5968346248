/*
 * Derives a changed copy of the privacy settings and leaves the source object as it was.
 */
#include "core/models/launcher_privacy_settings.h"

namespace velmoro {

LauncherPrivacySettings LauncherPrivacySettings::copyWith(const Changes &changes) const
{
    // Only an unset change keeps the current value; an empty string that is set still replaces the
    // audience.
    return LauncherPrivacySettings({
        .privateProfile = changes.privateProfile.value_or(m_fields.privateProfile),
        .messages = changes.messages.value_or(m_fields.messages),
        .gameInvites = changes.gameInvites.value_or(m_fields.gameInvites),
        .groupInvites = changes.groupInvites.value_or(m_fields.groupInvites),
        .friendRequests = changes.friendRequests.value_or(m_fields.friendRequests),
        .presence = changes.presence.value_or(m_fields.presence),
    });
}

} // namespace velmoro
