/*
 * Converts a review into the launcher's own version and game objects. toLauncherGame() builds on
 * toLauncherVersion() and uses its result both as the main version and for the version name. Empty
 * names are replaced by ids on the way.
 */
#include "core/models/moderation_review.h"

namespace velmoro {

LauncherGameVersion ModerationReview::toLauncherVersion() const
{
    // A version with id "42" and an empty name is named "42".
    return LauncherGameVersion({
        .id = m_fields.versionId,
        .name = m_fields.versionName.isEmpty() ? m_fields.versionId : m_fields.versionName,
        .description = m_fields.description,
        .status = m_fields.status,
        .date = m_fields.submittedAt,
        .isProduction = false,
    });
}

LauncherGame ModerationReview::toLauncherGame() const
{
    const LauncherGameVersion version = toLauncherVersion();
    // The developer is the creator's type: the game page shows it as is.
    const std::optional<LauncherGameCreator> &developer = m_fields.game.developer();
    QList<LauncherGameImage> screenshots;
    for (const QString &screen : m_fields.game.screens()) {
        // A submission has a single address per screenshot, so it fills both arguments of the
        // image.
        screenshots.push_back(LauncherGameImage(screen, screen));
    }
    // `creator` takes just the developer's id and `creatorInfo` the whole record; without a
    // developer both stay unset.
    return LauncherGame({
        .id = m_fields.gameId,
        .title = m_fields.game.name().isEmpty() ? m_fields.gameId : m_fields.game.name(),
        .description = m_fields.game.fullDescription(),
        .version = version.name(),
        .status = GameStatus::unavailable,
        .iconUrl = m_fields.game.iconUrl(),
        .smallDescription = m_fields.game.smallDescription(),
        .fullDescription = m_fields.game.fullDescription(),
        .screenshots = std::move(screenshots),
        .mainVersion = version,
        .creator = developer ? std::optional<QString>(developer->id()) : std::nullopt,
        .creatorInfo = developer,
        .isPrivate = true,
        .published = false,
        .accessRole = QStringLiteral("moderation"),
    });
}

} // namespace velmoro
