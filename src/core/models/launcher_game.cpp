/*
 * Fixes the status of hidden games, picks description texts by language and makes the copy with a
 * new favourite count. Both descriptions go through firstOf, which returns the first text that is
 * present.
 */
#include "core/models/launcher_game.h"

namespace velmoro {

namespace {

QString firstOf(const std::optional<QString> &translated, const std::optional<QString> &own, const QString &fallback)
{
    // Presence decides, not content: an empty translation is returned as it is.
    if (translated) {
        return *translated;
    }
    return own ? *own : fallback;
}

} // namespace

LauncherGame::LauncherGame(Fields fields)
    : m_fields(std::move(fields))
{
    // A private or unpublished game can never be played from the catalogue.
    if (!m_fields.published || m_fields.isPrivate) {
        // Set in the constructor, so objects made by copyWith follow the same rule.
        m_fields.status = GameStatus::unavailable;
    }
}

QString LauncherGame::localizedFullDescription(const QString &languageCode) const
{
    return firstOf(localizedValue(m_fields.translatedFullDescription, languageCode), m_fields.fullDescription,
                   m_fields.description);
}

QString LauncherGame::localizedSmallDescription(const QString &languageCode) const
{
    return firstOf(localizedValue(m_fields.translatedSmallDescription, languageCode), m_fields.smallDescription,
                   m_fields.description);
}

LauncherGame LauncherGame::copyWith(qint64 favorites) const
{
    Fields next = m_fields;
    next.favorites = favorites;
    return LauncherGame(std::move(next));
}

} // namespace velmoro
