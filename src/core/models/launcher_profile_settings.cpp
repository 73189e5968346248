#include "core/models/launcher_profile_settings.h"

namespace velmoro {

LauncherProfileSettings LauncherProfileSettings::copyWith(const QString &login,
                                                          const Changes &changes) const {
  return LauncherProfileSettings({
      .login = login,
      .status = changes.status.value_or(f_.status),
      .realName = changes.realName.value_or(f_.realName),
      .gender = changes.gender.value_or(f_.gender),
      .birthDay = changes.birthDay.value_or(f_.birthDay),
      .birthMonth = changes.birthMonth.value_or(f_.birthMonth),
      .birthYear = changes.birthYear.value_or(f_.birthYear),
      .avatar = f_.avatar,
      .header = f_.header,
  });
}

} // namespace velmoro
