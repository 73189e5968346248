#pragma once
// Client of the games service: catalogue, game details, creator games, core
// and game versions, favourites, game invitations and the game server
// allocation (connect poll, game_server_allocation.cpp).
//
// The catalogue, detail and creator reads never fail: any failure gives the
// demonstration catalogue, the demonstration detail or an empty list. Every
// other operation fails with LauncherApiException (or, for a world-type
// demand of the connect poll, LauncherWorldTypeRequiredException); a reply
// body that is not UTF-8 passes through as ReplyFormatError.

#include "core/backend/game_server_allocation.h"
#include "core/backend/games_json_readers.h"
#include "core/backend/launcher_api_exception.h"
#include "core/models/download_task.h"
#include "core/models/launcher_accepted_game_invite.h"
#include "core/models/launcher_game.h"
#include "core/models/launcher_game_catalog.h"
#include "core/models/launcher_game_detail.h"
#include "core/models/launcher_settings.h"
#include "core/models/launcher_user.h"
#include "core/net/json_request.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace velmoro {

class LauncherApi {
public:
    using Json = nlohmann::ordered_json;
    static constexpr std::chrono::milliseconds timeout{12000};
    static constexpr std::chrono::milliseconds connectDeadline{120000};

    // The games service (web address override, else the built-in host).
    static QUrl baseUri();
    // The web site, for category icon paths.
    static QUrl categoryAssetsBaseUri();

    explicit LauncherApi(QUrl gamesAddress = baseUri(), QUrl assetsAddress = categoryAssetsBaseUri());

    // Tests shorten the deadline and replace the clock and the sleep of the connect poll.
    void setConnectTiming(ConnectTiming timing) { m_timing = std::move(timing); }

    QCoro::Task<LauncherGameCatalog> fetchGameCatalog(std::optional<LauncherUser> user = std::nullopt);
    QCoro::Task<LauncherGameDetail> fetchGameDetail(QString gameId, std::optional<LauncherUser> user = std::nullopt);
    QCoro::Task<QList<LauncherGamePtr>> fetchCreatorGames(LauncherUser user);
    QCoro::Task<std::optional<QString>> fetchLatestGameCoreVersion(LauncherUser user);
    QCoro::Task<QList<LauncherGameVersion>> fetchGameVersions(LauncherGamePtr game, LauncherUser user);
    QCoro::Task<bool> fetchFavorite(QString gameId, LauncherUser user);
    // Posts the interaction, then answers the state read back afterwards.
    QCoro::Task<bool> toggleFavorite(QString gameId, LauncherUser user);
    QCoro::Task<LauncherAcceptedGameInvite> acceptGameInvite(QString inviteId, LauncherUser user);
    // Local answers after a short wait; nothing is sent.
    QCoro::Task<QList<DownloadTask>> fetchDownloads();
    QCoro::Task<LauncherSettings> saveSettings(LauncherSettings settings);

    // Polls until the service names a ready server; always answers a server or fails.
    QCoro::Task<LauncherGameServer>
    connectGame(LauncherGamePtr game, LauncherUser user, std::optional<LauncherGameVersion> version = std::nullopt,
                std::optional<QString> worldType = std::nullopt, std::optional<QString> requestId = std::nullopt,
                std::optional<QString> serverId = std::nullopt, std::optional<int> instance = std::nullopt);
    QCoro::Task<LauncherGameServer> connectModerationGame(LauncherGamePtr game, LauncherUser user,
                                                          std::optional<LauncherGameVersion> version = std::nullopt,
                                                          std::optional<QString> worldType = std::nullopt,
                                                          std::optional<QString> requestId = std::nullopt);

    // Error text of a refused POST: the code table, then "error".
    static QString mutationError(const Json &reply);

private:
    QCoro::Task<Json> getJson(QString path, QueryItems query);
    QCoro::Task<Json> postJson(QString path, Json body);
    QCoro::Task<HttpReply> send(QCoro::Task<HttpReply> request);
    static Json acceptReply(const HttpReply &reply);
    QCoro::Task<LauncherGameServer> runConnectPoll(QString path, ConnectRequest request);

    ConnectTiming m_timing;
    JsonRequestClient m_http;
    games_json::ReadBases m_bases;
};

} // namespace velmoro
