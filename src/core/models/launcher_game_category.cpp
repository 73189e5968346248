/*
 * Picks the translated texts of a category and decides when two categories count as the same one.
 */
#include "core/models/launcher_game_category.h"

namespace velmoro {

QString LauncherGameCategory::localizedName(const QString &languageCode) const
{
    // Only a missing translation falls back to the plain name; one that is present but empty is
    // returned empty.
    return localizedValue(m_fields.translatedName, languageCode).value_or(m_fields.name);
}

QString LauncherGameCategory::localizedDescription(const QString &languageCode) const
{
    return localizedValue(m_fields.translatedDescription, languageCode).value_or(m_fields.description);
}

bool LauncherGameCategory::isSameCategory(const LauncherGameCategory &other) const
{
    const QString id = m_fields.id.trimmed();
    const QString otherId = other.m_fields.id.trimmed();
    // An id on one side only is ignored: "7" against "" moves on to the urls.
    if (!id.isEmpty() && !otherId.isEmpty()) {
        return id == otherId;
    }
    const QString url = m_fields.url.trimmed();
    const QString otherUrl = other.m_fields.url.trimmed();
    if (!url.isEmpty() && !otherUrl.isEmpty()) {
        return url == otherUrl;
    }
    return m_fields.name.trimmed() == other.m_fields.name.trimmed();
}

} // namespace velmoro
