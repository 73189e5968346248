#pragma once
// The pieces of the game server connect poll that need no network: the
// request body, the new request id, the server of a reply, carrying the
// service's ids into the next poll and the wait between polls. The loop
// itself is LauncherApi::connectGame (game_server_allocation.cpp).

#include "core/models/launcher_game_server.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

namespace velmoro {

// Clock, sleep and deadline of the connect poll; tests replace them.
struct ConnectTiming {
    std::chrono::milliseconds deadline{120000};
    std::function<qint64()> nowMs;                                     // monotonic milliseconds
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep; // wait between polls

    static ConnectTiming standard();
};

struct ConnectRequest {
    QString userId;
    QString accessToken;
    QString gameId;
    bool sendGameType = true;         // normal launches only
    std::optional<QString> versionId; // set when a version is given (may be blank)
    std::optional<QString> worldType;
    std::optional<QString> requestId; // empty text is sent as it is
    std::optional<QString> serverId;
    std::optional<int> instance;
};

namespace allocation {

using Json = nlohmann::ordered_json;

// "launcher-" + microseconds in base 36 + "-" + a 32-bit hash of user and game in base 36.
QString newRequestId(const QString &userId, const QString &gameId, qint64 nowMicros);
QString toBase36(quint64 value);

// Keys in the order the service expects; keys not sent are left out.
Json requestBody(const ConnectRequest &request, const QString &requestId);

// The server of a poll reply (top level, else its "server" object); none without a host.
std::optional<LauncherGameServer> serverFromConnectPayload(const Json &reply);

enum class PollVerdict { ready, worldTypeRequired, waiting };
PollVerdict verdictOf(const Json &reply, const std::optional<LauncherGameServer> &server);

// World types offered by a world-type reply, {"default"} when none.
QStringList allowedWorldTypes(const Json &reply);

// Copies "serverId", "instance" and "requestId"/"allocationId" of a reply into the next body.
void carryIds(Json &body, const Json &reply);

// "retryAfterMs" (1500 when unreadable) kept within 250..5000 ms.
std::chrono::milliseconds retryWait(const Json &reply);

} // namespace allocation
} // namespace velmoro
