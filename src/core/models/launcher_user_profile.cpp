/*
 * Works out the name to show for a profile and makes copies with another friends list.
 */
#include "core/models/launcher_user_profile.h"

namespace velmoro {

QString LauncherUserProfile::displayName() const
{
    // Trimming is only the test for blank.
    return m_fields.realName.trimmed().isEmpty() ? m_fields.login : m_fields.realName;
}

LauncherUserProfile LauncherUserProfile::copyWith(QList<LauncherFriend> friends) const
{
    Fields next = m_fields;
    next.friends = std::move(friends);
    return LauncherUserProfile(std::move(next));
}

} // namespace velmoro
