/*
 * Sends requests to the games service as coroutines and turns the replies into launcher values.
 * Reads go through getJson and changes through postJson; both pass the raw reply from send to
 * acceptReply and then test it for a refusal, so the public methods see only accepted JSON
 * objects. Catalogue and creator reads replace a failure with substitute data, the detail read
 * does so only for demonstration games, and the other requests let the exception reach the caller.
 */
#include "core/backend/launcher_api.h"
#include "core/backend/user_credentials.h"

#include "core/backend/backend_config.h"
#include "core/backend/demo_catalog.h"
#include "core/backend/games_json_values.h"
#include "core/backend/launcher_api_exception.h"

#include <QCoro/QCoroTimer>

namespace velmoro {

using games_json::asBool;
using games_json::asInt;
using games_json::asString;
using lenient::present;
using Json = nlohmann::ordered_json;

namespace {

const QString kRejected = QStringLiteral("Games service rejected the request.");

// A "type" that is present and not "success" is a refusal; no "type" is a success.
bool isRefusal(const Json &reply)
{
    const auto type = asString(present(reply, "type"));
    return type && *type != QLatin1String("success");
}

// Several codes may lead to one key, as FORBIDDEN and MODERATION_ACCESS_DENIED do. A code outside
// the table gives nullopt, which sends mutationError on to the "error" field.
std::optional<QString> refusalKey(const QString &code)
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("NO_FREE_SERVER"), QStringLiteral("ALL_GAME_SERVERS_BUSY")},
        {QStringLiteral("GAME_CORE_VERSION_UNSUPPORTED"), QStringLiteral("GAME_CORE_VERSION_UNSUPPORTED")},
        {QStringLiteral("CORE_VERSION_UNSUPPORTED"), QStringLiteral("GAME_CORE_VERSION_UNSUPPORTED")},
        {QStringLiteral("SERVER_CRASHED"), QStringLiteral("GAME_SERVER_CRASHED")},
        {QStringLiteral("MODERATION_ACCESS_DENIED"), QStringLiteral("MODERATION_ACCESS_DENIED")},
        {QStringLiteral("FORBIDDEN"), QStringLiteral("MODERATION_ACCESS_DENIED")},
        {QStringLiteral("REVIEW_NOT_FOUND"), QStringLiteral("MODERATION_REVIEW_UNAVAILABLE")},
        {QStringLiteral("SUBMISSION_SNAPSHOT_UNAVAILABLE"), QStringLiteral("MODERATION_SNAPSHOT_UNAVAILABLE")},
    };
    for (const auto &[name, key] : table) {
        if (name == code)
            return key;
    }
    return std::nullopt;
}

} // namespace

QUrl LauncherApi::baseUri()
{
    // Read once, on the first call; a later change of the configured address does not reach this
    // value.
    static const QUrl address = LauncherBackendConfig::gamesServiceUri();
    return address;
}

QUrl LauncherApi::categoryAssetsBaseUri()
{
    static const QUrl address = LauncherBackendConfig::builtInAddress(builtin_hosts::webSite);
    return address;
}

// Members are initialised in the order the class declares them, so m_http reads gamesAddress
// before m_bases moves it away. Declaring m_bases first would leave m_http with a moved-from
// address.
LauncherApi::LauncherApi(QUrl gamesAddress, QUrl assetsAddress)
    : m_timing(ConnectTiming::standard())
    , m_http(gamesAddress, timeout)
    , m_bases{std::move(gamesAddress), std::move(assetsAddress)}
{
    // Replaces the standard deadline with 120 seconds; setConnectTiming overwrites the whole
    // timing, this value included.
    m_timing.deadline = connectDeadline;
}

QString LauncherApi::mutationError(const Json &reply)
{
    // A known code wins over "error": code FORBIDDEN with error 0 gives MODERATION_ACCESS_DENIED,
    // not the relogin text.
    if (const auto code = asString(present(reply, "code"))) {
        if (auto key = refusalKey(*code))
            return *key;
    }
    const Json *error = present(reply, "error");
    // Number text counts too, so 1 and "1" both reach case 1. The -1 stands for an "error" that is
    // no whole number and leads to the default, which returns its text, or kRejected if there is
    // none. An unlisted number such as 7 comes back as "7".
    switch (asInt(error).value_or(-1)) {
    case 0:
        return QStringLiteral("Auth problem, relogin please.");
    case 1:
        return QStringLiteral("Can not find this game.");
    default:
        return asString(error).value_or(kRejected);
    }
}

Json LauncherApi::acceptReply(const HttpReply &raw)
{
    JsonObjectReply reply = acceptJsonObject(raw);
    switch (reply.rejection) {
    case ReplyRejection::none:
        break;
    case ReplyRejection::badStatus:
        throw LauncherApiException(QStringLiteral("Games service returned HTTP %1.").arg(reply.status));
    case ReplyRejection::notJson:
        throw LauncherApiException(reply.parseError);
    case ReplyRejection::notObject:
        throw LauncherApiException(QStringLiteral("Games service returned an invalid response."));
    }
    // The object is a member of a local, which a plain return would copy, hence the explicit move.
    return std::move(reply.object);
}

QCoro::Task<HttpReply> LauncherApi::send(QCoro::Task<HttpReply> request)
{
    try {
        // The await must stay inside the try, because a failed request throws here, when its
        // result is taken. Exceptions other than TransportError pass unchanged.
        co_return co_await std::move(request);
    } catch (const TransportError &error) {
        // The helper's text names only the failure and the host, never the query or body.
        throw LauncherApiException(error.message());
    }
}

QCoro::Task<Json> LauncherApi::getJson(QString path, QueryItems query)
{
    Json reply = acceptReply(co_await send(m_http.get(std::move(path), std::move(query))));
    // A refused read reports the plain "error" text; the code table and numbered errors of
    // mutationError are applied in postJson, not here.
    if (isRefusal(reply))
        throw LauncherApiException(asString(present(reply, "error")).value_or(kRejected));
    co_return reply;
}

QCoro::Task<Json> LauncherApi::postJson(QString path, Json body)
{
    Json reply = acceptReply(co_await send(m_http.postJson(std::move(path), std::move(body))));
    if (isRefusal(reply))
        throw LauncherApiException(mutationError(reply));
    co_return reply;
}

QCoro::Task<LauncherGameCatalog> LauncherApi::fetchGameCatalog(std::optional<LauncherUser> user)
{
    try {
        QueryItems query;
        if (user)
            query = userQuery(*user);
        const Json reply = co_await getJson(QStringLiteral("/games"), std::move(query));
        co_return games_json::catalogFromResponse(reply, m_bases);
    } catch (...) {}
    // Reached only after an exception, whether from sending, a refusal or reading the reply, since
    // success returns inside the try.
    co_return DemoCatalog::catalog();
}

QCoro::Task<LauncherGameDetail> LauncherApi::fetchGameDetail(QString gameId, std::optional<LauncherUser> user)
{
    const QString id = gameId.trimmed();
    // A blank id is answered locally. The detail shares the /games path with the catalogue, and
    // gameId is what tells the two requests apart.
    if (id.isEmpty()) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(180));
        co_return DemoCatalog::detail(id);
    }
    try {
        QueryItems query;
        query.append({QString::fromLatin1("gameId"), id});
        if (user)
            query.append(userQuery(*user));
        const Json reply = co_await getJson(QStringLiteral("/games"), std::move(query));
        // A reply without a readable game does not throw here but falls through to the same choice
        // as a failed request.
        if (auto detail = games_json::detailFromResponse(reply, m_bases))
            co_return std::move(*detail);
    } catch (...) {}
    // The stand-in detail only for the stand-in games: another game's page in
    // place of the one asked for would offer to play the wrong game.
    if (!DemoCatalog::hasGame(id))
        throw LauncherApiException(QStringLiteral("Games service returned no game details."));
    co_return DemoCatalog::detail(id);
}

QCoro::Task<QList<LauncherGamePtr>> LauncherApi::fetchCreatorGames(LauncherUser user)
{
    try {
        const Json reply = co_await getJson(QStringLiteral("/creator/games"), userQuery(user));
        co_return games_json::gamesFromJson(present(reply, "games"), m_bases);
    } catch (...) {}
    // An empty list can therefore mean a failure as well as a creator without games.
    co_return QList<LauncherGamePtr>();
}

QCoro::Task<std::optional<QString>> LauncherApi::fetchLatestGameCoreVersion(LauncherUser user)
{
    const Json reply = co_await getJson(QStringLiteral("/creator/games/core-versions"), userQuery(user));
    // A reply without "latest" is no failure and gives nullopt, while a failed request throws.
    co_return asString(present(reply, "latest"));
}

QCoro::Task<QList<LauncherGameVersion>> LauncherApi::fetchGameVersions(LauncherGamePtr game, LauncherUser user)
{
    QueryItems query = userQuery(user);
    // The game must not be null, as its id is read without a check.
    query.append({QString::fromLatin1("gameId"), game->id()});
    const Json reply = co_await getJson(QStringLiteral("/launcher/games/versions"), std::move(query));
    co_return games_json::gameVersionsFromJson(present(reply, "versions"));
}

QCoro::Task<bool> LauncherApi::fetchFavorite(QString gameId, LauncherUser user)
{
    QueryItems query = userQuery(user);
    query.append({QString::fromLatin1("gameId"), gameId});
    const Json reply = co_await getJson(QStringLiteral("/games/favorite"), std::move(query));
    co_return asBool(present(reply, "isFavorite")).value_or(false);
}

QCoro::Task<bool> LauncherApi::toggleFavorite(QString gameId, LauncherUser user)
{
    Json body = userBody(user);
    body["gameId"] = gameId.toStdString();
    co_await postJson(QStringLiteral("/games/favorite/interaction"), std::move(body));
    // The content of the reply to the post is not used, so the new state has to be read back. An
    // exception from this read comes after the interaction was accepted, so it does not mean that
    // nothing changed.
    co_return co_await fetchFavorite(gameId, user);
}

QCoro::Task<LauncherAcceptedGameInvite> LauncherApi::acceptGameInvite(QString inviteId, LauncherUser user)
{
    Json body = userBody(user);
    body["inviteId"] = inviteId.toStdString();
    const Json reply = co_await postJson(QStringLiteral("/launcher/game-invites/accept"), std::move(body));
    const auto gameId = asString(present(reply, "gameId"));
    const auto serverId = asString(present(reply, "serverId"));
    // Both ids are required, and a blank one counts as absent. Without "instance" and "requestId"
    // the result carries 0 and an empty string.
    if (!gameId || !serverId)
        throw LauncherApiException(QStringLiteral("Invalid game invite response."));
    co_return LauncherAcceptedGameInvite({*gameId, *serverId, asInt(present(reply, "instance")).value_or(0),
                                          asString(present(reply, "requestId")).value_or(QString())});
}

QCoro::Task<QList<DownloadTask>> LauncherApi::fetchDownloads()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(160));
    co_return QList<DownloadTask>();
}

QCoro::Task<LauncherSettings> LauncherApi::saveSettings(LauncherSettings settings)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(180));
    // The parameter is the coroutine's own copy, so it is still valid after the wait, and it goes
    // back unchanged.
    co_return settings;
}

} // namespace velmoro
