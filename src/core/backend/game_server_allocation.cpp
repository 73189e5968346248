/*
 * Asks the service for a game server and polls until one can be joined. connectGame and
 * connectModerationGame build a ConnectRequest and pass it to runConnectPoll, which posts a JSON
 * body, reads a server out of the reply and lets verdictOf decide whether to return, throw or
 * wait. While it waits, carryIds copies the ids of the reply into the body, so the next poll names
 * what the service last answered with. The helpers in the allocation namespace keep no state; the
 * body, the deadline and the timing belong to one run of the loop.
 */
#include "core/backend/game_server_allocation.h"

#include "core/backend/games_json_values.h"
#include "core/backend/launcher_api.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>

namespace velmoro {

ConnectTiming ConnectTiming::standard()
{
    ConnectTiming timing;
    timing.nowMs = [] {
        // Starts at the first call and is shared by all standard timings, so only differences
        // between readings mean anything.
        static QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return clock.elapsed();
    };
    timing.sleep = [](std::chrono::milliseconds wait) -> QCoro::Task<void> { co_await QCoro::sleepFor(wait); };
    return timing;
}

namespace allocation {

using games_json::asInt;
using games_json::asString;
using lenient::firstPresentIn;
using lenient::present;

// Digits 0-9, then a-z: 35 gives "z", 36 gives "10".
QString toBase36(quint64 value)
{
    return QString::number(value, 36);
}

namespace {

// FNV-1a over both ids; stable across runs, which the service does not need but logs like.
quint32 idHash(const QString &userId, const QString &gameId)
{
    quint32 hash = 2166136261u;
    // The zero byte keeps the pairs "ab", "c" and "a", "bc" apart, which plain joining would not.
    const QByteArray bytes = userId.toUtf8() + '\0' + gameId.toUtf8();
    for (const char byte : bytes) {
        // char may be signed; without the cast a byte above 127 would set the upper bits as well.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

// A clock set before 1970 gives a negative count, taken as 0 because the unsigned cast would make
// it huge. The time tells attempts apart, the hash the user and game: 36 microseconds start the id
// with "launcher-10-".
QString newRequestId(const QString &userId, const QString &gameId, qint64 nowMicros)
{
    return QStringLiteral("launcher-") + toBase36(quint64(std::max<qint64>(nowMicros, 0))) + QLatin1Char('-')
           + toBase36(idHash(userId, gameId));
}

Json requestBody(const ConnectRequest &request, const QString &requestId)
{
    Json body = Json::object();
    body["userId"] = request.userId.toStdString();
    body["accessToken"] = request.accessToken.toStdString();
    body["gameId"] = request.gameId.toStdString();
    body["requestId"] = requestId.toStdString();
    if (request.serverId && !request.serverId->trimmed().isEmpty())
        body["serverId"] = request.serverId->trimmed().toStdString();
    // 0 is an instance like the others and is sent; a negative number is left out.
    if (request.instance && *request.instance >= 0)
        body["instance"] = *request.instance;
    if (request.sendGameType)
        body["gameType"] = request.versionId ? 0 : 10;
    if (request.worldType && !request.worldType->trimmed().isEmpty())
        body["worldType"] = request.worldType->trimmed().toStdString();
    if (request.versionId)
        body["gameVersionId"] = request.versionId->trimmed().toStdString();
    return body;
}

QStringList allowedWorldTypes(const Json &reply)
{
    QStringList types;
    for (const Json *item : lenient::collectionValues(present(reply, "allowedWorldTypes"))) {
        if (auto type = asString(item))
            types.append(*type);
    }
    if (types.isEmpty())
        types.append(QStringLiteral("default"));
    return types;
}

// Overwrites only what the reply names, so an id from an earlier round stays when a later reply
// leaves it out. The instance is copied as raw JSON and keeps its type.
void carryIds(Json &body, const Json &reply)
{
    if (const auto serverId = asString(present(reply, "serverId")))
        body["serverId"] = serverId->toStdString();
    if (const Json *instance = present(reply, "instance"))
        body["instance"] = *instance;
    if (const auto requestId = asString(lenient::firstPresent(reply, {"requestId", "allocationId"})))
        body["requestId"] = requestId->toStdString();
}

std::optional<LauncherGameServer> serverFromConnectPayload(const Json &reply)
{
    const Json *top = &reply;
    const Json *server = lenient::readObject(present(reply, "server"));
    std::optional<QString> address;
    // The top level is searched first and its address wins; server may be null, which the test
    // allows for.
    for (const Json *object : {top, server}) {
        if (object && !address)
            address = games_json::firstString({present(*object, "ip"), present(*object, "host"),
                                               present(*object, "address"), present(*object, "serverIp"),
                                               present(*object, "serverHost"), present(*object, "connectIp")});
    }
    const auto port =
        asInt(firstPresentIn({{top, "port"}, {top, "serverPort"}, {server, "port"}, {server, "serverPort"}}));
    const games_json::ServerEndpoint endpoint = games_json::serverEndpointFrom(address, port);
    // Without a host there is nothing to join, and verdictOf takes the empty result as a reason to
    // wait, unless the reply asks for a world type.
    if (!endpoint.host)
        return std::nullopt;
    LauncherGameServer::Fields fields;
    fields.id = asString(firstPresentIn({{top, "serverId"}, {top, "id"}, {server, "id"}, {server, "serverId"}}))
                    .value_or(QStringLiteral("server"));
    fields.host = endpoint.host;
    fields.port = endpoint.port;
    fields.onlinePlayers =
        asInt(firstPresentIn({{top, "online"}, {top, "onlinePlayers"}, {server, "online"}, {server, "onlinePlayers"}}))
            .value_or(0);
    fields.slotCount =
        asInt(firstPresentIn({{top, "slots"}, {top, "serverSlots"}, {server, "slots"}, {server, "serverSlots"}}))
            .value_or(0);
    fields.instance = asInt(firstPresentIn({{top, "instance"}, {server, "instance"}})).value_or(0);
    fields.requestId = asString(firstPresentIn({{top, "requestId"}, {top, "allocationId"}, {server, "requestId"}}))
                           .value_or(QString());
    return LauncherGameServer(std::move(fields));
}

// The order decides: a request for a world type wins even over a reply that names a server, and a
// missing server means waiting even if the status says ready. So ready implies a server, and
// runConnectPoll dereferences it on that ground.
PollVerdict verdictOf(const Json &reply, const std::optional<LauncherGameServer> &server)
{
    const QString status = asString(present(reply, "status")).value_or(QString()).toLower();
    if (games_json::asBool(present(reply, "requiresWorldType")) == true
        || status == QLatin1String("world_type_required"))
        return PollVerdict::worldTypeRequired;
    if (!server)
        return PollVerdict::waiting;
    const bool ready = games_json::asBool(present(reply, "connectable")) == true
                       || status == QLatin1String("game_ready") || status == QLatin1String("busy");
    // A plain server reply: no poll fields at all.
    const bool plain = !reply.contains("connectable") && status.isEmpty();
    // A host with "connectable" set to false and no status waits; a host without that key and
    // without a status is ready at once.
    return ready || plain ? PollVerdict::ready : PollVerdict::waiting;
}

std::chrono::milliseconds retryWait(const Json &reply)
{
    // The bounds stop a reply of 0 from making a tight loop and one of 60000 from sleeping through
    // half the default deadline.
    const int wait = asInt(present(reply, "retryAfterMs")).value_or(1500);
    return std::chrono::milliseconds(std::clamp(wait, 250, 5000));
}

} // namespace allocation

namespace {

qint64 nowMicros()
{
    using namespace std::chrono;
    // Wall time, because the count goes into an id that should differ between program runs; the
    // standard timing.nowMs starts again from zero in each.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

ConnectRequest connectRequest(const LauncherGamePtr &game, const LauncherUser &user,
                              const std::optional<LauncherGameVersion> &version, std::optional<QString> worldType,
                              std::optional<QString> requestId)
{
    // Fails before any request goes out. No version at all is fine; a version with a blank id is
    // not.
    if (version && version->id().value_or(QString()).trimmed().isEmpty())
        throw LauncherApiException(QStringLiteral("Game version id is missing."));
    ConnectRequest request;
    request.userId = user.userId();
    request.accessToken = user.accessToken();
    request.gameId = game->id();
    if (version)
        request.versionId = version->id();
    request.worldType = std::move(worldType);
    request.requestId = std::move(requestId);
    return request;
}

} // namespace

QCoro::Task<LauncherGameServer> LauncherApi::connectGame(LauncherGamePtr game, LauncherUser user,
                                                         std::optional<LauncherGameVersion> version,
                                                         std::optional<QString> worldType,
                                                         std::optional<QString> requestId,
                                                         std::optional<QString> serverId, std::optional<int> instance)
{
    ConnectRequest request = connectRequest(game, user, version, std::move(worldType), std::move(requestId));
    request.serverId = std::move(serverId);
    request.instance = instance;
    co_return co_await runConnectPoll(QStringLiteral("/launcher/games/connect"), std::move(request));
}

QCoro::Task<LauncherGameServer> LauncherApi::connectModerationGame(LauncherGamePtr game, LauncherUser user,
                                                                   std::optional<LauncherGameVersion> version,
                                                                   std::optional<QString> worldType,
                                                                   std::optional<QString> requestId)
{
    ConnectRequest request = connectRequest(game, user, version, std::move(worldType), std::move(requestId));
    request.sendGameType = false;
    co_return co_await runConnectPoll(QStringLiteral("/launcher/moderation/connect"), std::move(request));
}

// The arguments are taken by value because they must survive each suspension. An exception from
// postJson isn't caught and ends the poll.
QCoro::Task<LauncherGameServer> LauncherApi::runConnectPoll(QString path, ConnectRequest request)
{
    const ConnectTiming timing = m_timing; // one allocation keeps the timing it started with
    const QString requestId =
        request.requestId.value_or(allocation::newRequestId(request.userId, request.gameId, nowMicros()));
    Json body = allocation::requestBody(request, requestId);
    const qint64 deadline = timing.nowMs() + timing.deadline.count();
    for (;;) {
        const Json reply = co_await postJson(path, body);
        const auto server = allocation::serverFromConnectPayload(reply);
        switch (allocation::verdictOf(reply, server)) {
        case allocation::PollVerdict::worldTypeRequired:
            // The fallback is there in each round: requestBody always puts requestId in as text,
            // and carryIds replaces it only with text.
            throw LauncherWorldTypeRequiredException(
                games_json::asString(lenient::present(reply, "requestId"))
                    .value_or(QString::fromStdString(body["requestId"].get<std::string>())),
                allocation::allowedWorldTypes(reply));
        case allocation::PollVerdict::ready:
            co_return *server;
        case allocation::PollVerdict::waiting:
            break;
        }
        // Only a reply that is not ready meets the deadline; a late ready reply is still taken.
        if (timing.nowMs() >= deadline)
            throw LauncherApiException(QStringLiteral("Timed out while the game server was loading the map."));
        allocation::carryIds(body, reply);
        // The wait isn't cut to the time left, so the last poll may start up to about five seconds
        // past the deadline.
        co_await timing.sleep(allocation::retryWait(reply));
    }
}

} // namespace velmoro
