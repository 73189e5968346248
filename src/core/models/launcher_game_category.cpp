#include "core/models/launcher_game_category.h"

namespace velmoro {

QString LauncherGameCategory::localizedName(const QString &languageCode) const {
  return localizedValue(f_.translatedName, languageCode).value_or(f_.name);
}

QString LauncherGameCategory::localizedDescription(const QString &languageCode) const {
  return localizedValue(f_.translatedDescription, languageCode).value_or(f_.description);
}

bool LauncherGameCategory::isSameCategory(const LauncherGameCategory &other) const {
  const QString id = f_.id.trimmed();
  const QString otherId = other.f_.id.trimmed();
  if (!id.isEmpty() && !otherId.isEmpty()) {
    return id == otherId;
  }
  const QString url = f_.url.trimmed();
  const QString otherUrl = other.f_.url.trimmed();
  if (!url.isEmpty() && !otherUrl.isEmpty()) {
    return url == otherUrl;
  }
  return f_.name.trimmed() == other.f_.name.trimmed();
}

} // namespace velmoro
