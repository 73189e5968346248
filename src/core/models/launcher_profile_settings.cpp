/*
 * Builds the edited copy of a profile from the current one, a login and a set of changes.
 */
#include "core/models/launcher_profile_settings.h"

namespace velmoro {

LauncherProfileSettings LauncherProfileSettings::copyWith(const QString &login, const Changes &changes) const
{
    // Each field has to be listed, since one left out would take its default. A change to 0 is
    // applied, which makes that part "not set" again.
    return LauncherProfileSettings({
        .login = login,
        .status = changes.status.value_or(m_fields.status),
        .realName = changes.realName.value_or(m_fields.realName),
        .gender = changes.gender.value_or(m_fields.gender),
        .birthDay = changes.birthDay.value_or(m_fields.birthDay),
        .birthMonth = changes.birthMonth.value_or(m_fields.birthMonth),
        .birthYear = changes.birthYear.value_or(m_fields.birthYear),
        .avatar = m_fields.avatar,
        .header = m_fields.header,
    });
}

} // namespace velmoro
