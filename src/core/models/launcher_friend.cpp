/*
 * Chooses the name to show for a friend and makes copies with a new presence or relationship.
 */
#include "core/models/launcher_friend.h"

namespace velmoro {

QString LauncherFriend::displayName() const
{
    // Trimming serves only the test: " x " is returned with its spaces.
    return m_fields.realName.trimmed().isEmpty() ? m_fields.login : m_fields.realName;
}

LauncherFriend LauncherFriend::copyWith(std::optional<LauncherFriendPresence> presence,
                                        std::optional<LauncherFriendRelationship> relationship) const
{
    Fields next = m_fields;
    if (presence) {
        // An absent presence means no change, so a copy cannot clear one.
        next.presence = std::move(presence);
    }
    next.relationship = relationship.value_or(m_fields.relationship);
    return LauncherFriend(std::move(next));
}

} // namespace velmoro
