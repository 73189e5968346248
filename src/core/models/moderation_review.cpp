#include "core/models/moderation_review.h"

#include "core/models/moderation_changes.h"
#include "core/models/moderation_json.h"

namespace velmoro {

using namespace moderation_json;
using lenient::firstPresent;
using lenient::present;

namespace {

QString orEmpty(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

QList<ModerationDiffEntry> changesOf(const Json &r, const Json &c, const Json &d, const Json &base, const Json &current)
{
    auto entries =
        moderation_changes::fromExplicitList(firstPresentIn({{&c, "changes"}, {&d, "changes"}, {&r, "changes"}}));
    if (entries.isEmpty()) {
        entries = moderation_changes::fromSnapshots(base, current);
    }
    return entries;
}

std::optional<ModerationDeveloper> developerOf(const Json &r, const Json &g, const Json &s)
{
    return ModerationDeveloper::fromSources({present(r, "developer"), present(r, "creatorInfo"),
                                             present(g, "developer"), present(g, "creatorInfo"),
                                             present(s, "developer"), present(s, "creatorInfo")},
                                            firstPresentIn({{&r, "creator"}, {&g, "creator"}}));
}

} // namespace

ModerationReview ModerationReview::fromJson(const Json &r, const std::optional<QString> &fallbackId)
{
    const Json &v = objectOrEmpty(firstPresent(r, {"gameVersion", "versionInfo", "pendingVersion"}));
    const Json &g = objectOrEmpty(firstPresent(r, {"game", "gameInfo"}));
    const Json &s = objectOrEmpty(firstPresent(r, {"snapshot", "currentSnapshot", "contentSnapshot", "content"}));
    const Json &b =
        objectOrEmpty(firstPresent(r, {"baseSnapshot", "baseline", "previousSnapshot", "publishedSnapshot"}));
    const Json *diff = object(present(r, "diff"));
    const Json &d = objectOrEmpty(diff);
    const Json *summary = object(firstPresent(r, {"changeSummary", "changesSummary"}));
    const Json &c = summary ? *summary : d;

    auto versionId = text(firstPresentIn({{&r, "versionId"},
                                          {&r, "gameVersionId"},
                                          {&r, "date"},
                                          {&r, "id"},
                                          {&v, "versionId"},
                                          {&v, "gameVersionId"},
                                          {&v, "date"},
                                          {&v, "id"}}));
    if (!versionId && fallbackId) {
        versionId = fallbackId->trimmed();
    }
    const QString reviewType = orEmpty(text(firstPresentIn({{&r, "reviewType"}, {&c, "type"}}))).toLower();
    const auto isNewGame = flag(firstPresentIn({{&r, "isNewGame"}, {&c, "isNewGame"}}));

    return ModerationReview({
        .versionId = orEmpty(versionId),
        .gameId =
            orEmpty(text(firstPresentIn({{&r, "gameId"}, {&v, "gameId"}, {&g, "id"}, {&g, "gameId"}, {&s, "gameId"}}))),
        .versionName =
            orEmpty(text(firstPresentIn({{&r, "versionName"}, {&r, "version"}, {&v, "versionName"}, {&v, "version"}}))),
        .description = orEmpty(text(firstPresentIn({{&r, "description"}, {&v, "description"}}))),
        .status = lenient::toInt(wholeNumber(firstPresentIn({{&r, "status"}, {&v, "status"}}))),
        .submittedAt =
            date(firstPresentIn({{&r, "submittedAt"}, {&r, "submittedDate"}, {&v, "submittedAt"}, {&r, "date"}})),
        .isNewGame = isNewGame.value_or(reviewType == QLatin1String("new")),
        .snapshotAvailable = flag(present(r, "snapshotAvailable")),
        .game = ModerationGame::fromSources(developerOf(r, g, s), text(firstPresent(r, {"gameName", "name"})), g, s),
        .changes = changesOf(r, c, d, b, s),
        .contentSummary = ModerationContentSummary::fromSnapshot(s),
    });
}

LauncherGameVersion ModerationReview::toLauncherVersion() const
{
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
    const auto &developer = m_fields.game.developer();
    QList<LauncherGameImage> screenshots;
    for (const QString &screen : m_fields.game.screens()) {
        screenshots.push_back(LauncherGameImage(screen, screen));
    }
    std::optional<LauncherGameCreator> creatorInfo;
    if (developer) {
        creatorInfo = LauncherGameCreator({.id = developer->id(),
                                           .login = developer->login(),
                                           .realName = developer->realName(),
                                           .avatarUrl = developer->avatarUrl()});
    }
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
        .creatorInfo = std::move(creatorInfo),
        .isPrivate = true,
        .published = false,
        .accessRole = QStringLiteral("moderation"),
    });
}

} // namespace velmoro
