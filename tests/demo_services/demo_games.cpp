// Demo games service: a small catalogue with categories, versions, servers and
// drawn covers and icons, favourites per player, game invitations, and a
// server allocation that needs a few polls (and, for one game, a world type)
// before it is ready.
#include "demo_registry.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <memory>

namespace velmoro::demo {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReply;
using testing::FakeRequest;

// Answers the demo's game endpoints from the fixed table kGames and one GamesState that
// registerGames creates and shares with the handlers needing it. The route functions check the
// session first where one is required, then the game id, and build their JSON through gameJson and
// version. Favourites and allocations change in memory and last as long as that state. The connect
// routes are stateful: the caller sends back the "requestId" it was given until the reply says the
// game is ready. The first three entries of kGames are also used by position, so their order
// matters.
struct DemoAllocation {
    QString gameId;
    // Counts the connect calls that got past the world type check; a call answered with
    // "world_type_required" leaves it unchanged.
    int polls = 0;
    // Kept between polls, so a caller needs to send the world type once and may leave it out of
    // later polls.
    QString worldType;
};

struct GamesState {
    QUrl baseUrl;
    // Written in toggleFavouriteRoute after the session check; the other readers use value(),
    // which gives an empty set for an unknown user without adding an entry.
    QHash<QString, QSet<QString>> favourites; // user id -> game ids
    // Starts from made-up totals set in registerGames, so a count is not the number of users in
    // favourites; a toggle moves it by one.
    QHash<QString, int> favouriteCounts;      // game id -> count
    // Keyed by the "requestId" handed to the caller; an entry is removed once its ready reply has
    // been built.
    QHash<QString, DemoAllocation> allocations;
    // Gives the number in "demo-alloc-1", "demo-alloc-2" and so on; it is never reset, so an id is
    // not used twice in one run.
    int nextAllocation = 1;
};

// Milliseconds in a day, in 64 bits because multiples outgrow a 32-bit int: 30 days is already
// 2,592,000,000.
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;

// The empty translations are spelt Json::object() because plain empty braces would become null
// instead of {}.
Json category(const char *id, const char *url, const char *name, const char *description)
{
    return Json{
        {"id", id}, {"url", url}, {"name", name}, {"description", description}, {"translatedName", Json::object()}};
}

// GameSeed::categoryIndex is a position in this array, not the "id" string: index 0 is the
// category with id "10". Reordering the entries moves games to other categories.
Json categories()
{
    return Json::array({category("10", "adventure", "Adventure", "Journeys, quests and hidden places."),
                        category("11", "building", "Building", "Shared plots and creative tools."),
                        category("12", "racing", "Racing", "Fast tracks and ranked seasons.")});
}

// Status 10 is the one value that makes a version "main" and marks it as production; any other
// number, such as the 1 and 2 used in versionsRoute, reads "accepted" with "isProduction" false.
Json version(const QString &name, const QString &id, int status, qint64 date, const char *description)
{
    return Json{{"version", name.toStdString()},
                {"id", id.toStdString()},
                {"status", status},
                {"statusName", status == 10 ? "main" : "accepted"},
                {"date", date},
                {"description", description},
                {"coreVersion", "1.4.0"},
                {"isProduction", status == 10}};
}

// Holds the fixed facts of one game; what changes while the service runs lives in GamesState under
// the same id. The text members point to string literals, so copying a seed or pointing at one is
// cheap and needs no ownership.
struct GameSeed {
    // Serves as the lookup key, the "url" field and a part of the picture paths, so it must stay
    // usable inside a URL path.
    const char *id;
    const char *name;
    const char *small;
    const char *full;
    // Must be 0 to 2, the range of categories(); gameJson indexes that array without a check. It
    // also shapes the version number and the publish date.
    int categoryIndex;
    int online;
    int port;
    int slotCount;
    // When true, connectRoute holds the allocation back until a world type has been sent.
    bool needsWorldType;
    QRgb light, dark; // the colours of its drawn cover and icon
};

// Entry 0 is where accepted invites lead, entry 1 is the creator's own game, and entries 2 and 0
// make up "newGames". Keep at least three entries, and check those uses before reordering.
const GameSeed kGames[] = {
    {"lumen-isles", "Lumen Isles", "Floating islands to explore.",
     "Floating islands with hidden caves, sky bridges and a weekly treasure hunt.", 0, 57, 25565, 120, false,
     0xFF8FD3F4, 0xFF3B6FB6},
    {"forge-keep", "Forge Keep", "Build a fortress with friends.",
     "A shared castle plot: gather stone, raise walls and defend the keep at night.", 1, 23, 25566, 60, true,
     0xFFE0A15E, 0xFF5A3322},
    {"starlight-race", "Starlight Race", "Neon tracks, ranked laps.",
     "Neon race tracks among the stars with ranked seasons and ghost laps.", 2, 11, 25567, 40, false, 0xFFC58BF2,
     0xFF23204F},
};

// The drawn pictures of a game: "<id>-icon" (square) and "<id>-cover" (wide).
std::string gameArtUrl(const GamesState &state, const GameSeed &seed, const char *kind)
{
    // Works on a copy, so the shared base URL keeps its own path. For the first game and "icon"
    // the path becomes "/demo/games/art/lumen-isles-icon.png", which must match the route
    // registered in registerGames.
    QUrl url = state.baseUrl;
    url.setPath(QStringLiteral("/demo/games/art/%1-%2.png").arg(QLatin1String(seed.id), QLatin1String(kind)));
    return url.toString().toStdString();
}

// Builds the full view of a game, used alike by the catalogue, the single game reply and the
// creator list. The caller passes the time, so the dates of one reply share the same reference
// point.
Json gameJson(const GameSeed &seed, const GamesState &state, qint64 now)
{
    const Json cats = categories();
    const QString id = QString::fromLatin1(seed.id);
    // Category index 0 gives "1.2.0" and index 2 gives "1.4.0".
    const QString baseVersion = QStringLiteral("1.%1.0").arg(seed.categoryIndex + 2);
    Json servers = Json::object();
    // The key "main" is the server id that acceptInviteRoute sends back, so the two must stay the
    // same.
    servers["main"] = Json{{"ip", "127.0.0.1"},
                           {"port", seed.port},
                           {"onlinePlayers", seed.online},
                           {"slots", seed.slotCount},
                           {"instance", 0}};
    // Worked through for lumen-isles (57 online, category 0): "visits" is 400 + 57 * 10 = 970 and
    // "firstPublishDate" lies 30 days back. For starlight-race (category 2) the date lies 30 + 2 *
    // 11 = 52 days back.
    return Json{{"id", seed.id},
                {"url", seed.id},
                {"name", seed.name},
                {"smallDescription", seed.small},
                {"fullDescription", seed.full},
                {"translatedSmallDescription", Json::object()},
                {"published", true},
                {"isPrivate", false},
                {"onlinePlayers", seed.online},
                {"favorites", state.favouriteCounts.value(id)},
                {"visits", 400 + seed.online * 10},
                {"firstPublishDate", now - (30 + seed.categoryIndex * 11) * kDay},
                {"categories", Json::array({cats[seed.categoryIndex]})},
                {"icon", Json{{"originalUrl", gameArtUrl(state, seed, "icon")},
                              {"thumbnailUrl", gameArtUrl(state, seed, "icon")}}},
                {"screens", Json::array({gameArtUrl(state, seed, "cover")})},
                {"mainGameVersion", version(baseVersion, id + "-v3", 10, now - 3 * kDay, "Current release.")},
                {"creator", "demo-creator"},
                {"creatorInfo", Json{{"id", "demo-creator"}, {"login", "DemoStudio"}, {"realName", "Demo Studio"}}},
                {"servers", servers},
                {"accessRole", ""}};
}

// Compares the id exactly, including case, and returns null for an unknown one. The pointer refers
// to the static table, so it stays valid for the life of the program.
const GameSeed *findGame(const QString &id)
{
    for (const GameSeed &seed : kGames)
        if (id == QLatin1String(seed.id))
            return &seed;
    return nullptr;
}

// The routes here use error 0 for a missing session and 1 for an unknown game. The reply travels
// as ordinary JSON, so callers tell a refusal by its "type".
Json refusal(int error)
{
    return Json{{"type", "error"}, {"error", error}};
}

// Every endpoint needs a live session of the demo account service for the user id given.
bool signedIn(const QString &userId, const QString &token)
{
    // Asks the account service on each call and keeps nothing, so a session that has ended there
    // is refused at the next request.
    return demo_sessions::callerFor(userId, token).has_value();
}

// Reads a field as trimmed text whatever its JSON type: a string as it is, the number 1001 as
// "1001", true as "true". A missing or null field gives an empty string, as does a body that is
// not an object, since find() then returns end().
QString bodyText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return {};
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump()).trimmed();
}

Json catalogue(GamesState &state, const QString &userId)
{
    // Taken once before the loop, so dates of different games in one catalogue stay comparable.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Json games = Json::array();
    Json favourites = Json::array();
    for (const GameSeed &seed : kGames) {
        Json game = gameJson(seed, state, now);
        // The favourite copy must be made before the move below, which leaves the local game
        // object emptied.
        if (state.favourites.value(userId).contains(QString::fromLatin1(seed.id)))
            favourites.push_back(game);
        games.push_back(std::move(game));
    }
    // Lists starlight-race, then lumen-isles, by their positions in kGames.
    Json newGames = Json::array({games[2], games[0]});
    return Json{{"type", "success"},
                {"games", games},
                {"newGames", newGames},
                {"favorites", favourites},
                {"categories", categories()}};
}

// Serves two replies on one path: without a "gameId" the whole catalogue, with one the single game
// and the address of its control map. A failed session does not refuse the catalogue; it passes an
// empty user id, so the caller's favourites are left out.
FakeReply gamesRoute(GamesState &state, const FakeRequest &request)
{
    const QString gameId = request.queryValue(QStringLiteral("gameId")).trimmed();
    const QString userId = request.queryValue(QStringLiteral("userId"));
    if (gameId.isEmpty()) // the catalogue is public; favourites only for a live session
        return FakeReply::json(
            catalogue(state, signedIn(userId, request.queryValue(QStringLiteral("accessToken"))) ? userId : QString()));
    const GameSeed *seed = findGame(gameId);
    if (!seed)
        return FakeReply::json(refusal(1));
    // Points at the route registered at the end of registerGames; the same bindings are given for
    // each game.
    QUrl controlMap = state.baseUrl;
    controlMap.setPath(QStringLiteral("/controlmap/default.joy.json"));
    return FakeReply::json(Json{{"type", "success"},
                                {"game", gameJson(*seed, state, QDateTime::currentMSecsSinceEpoch())},
                                {"controlmap", controlMap.toString().toStdString()}});
}

// Checks the session before the game, so a caller without one gets error 0 even for an unknown id.
// The list runs from oldest to newest, and its "-v3" entry carries the same id that gameJson gives
// as "mainGameVersion".
FakeReply versionsRoute(const FakeRequest &request)
{
    const QString gameId = request.queryValue(QStringLiteral("gameId"));
    if (!signedIn(request.queryValue(QStringLiteral("userId")), request.queryValue(QStringLiteral("accessToken"))))
        return FakeReply::json(refusal(0));
    if (!findGame(gameId))
        return FakeReply::json(refusal(1));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Json versions =
        Json::array({version(QStringLiteral("1.0.0"), gameId + "-v1", 2, now - 40 * kDay, "First release."),
                     version(QStringLiteral("1.1.0"), gameId + "-v2", 2, now - 12 * kDay, "Bug fixes."),
                     version(QStringLiteral("1.2.0"), gameId + "-v3", 10, now - 3 * kDay, "Current release."),
                     version(QStringLiteral("1.3.0-beta"), gameId + "-v4", 1, now - kDay, "In review.")});
    return FakeReply::json(Json{{"type", "success"}, {"versions", versions}});
}

FakeReply favouriteRoute(GamesState &state, const FakeRequest &request)
{
    const QString userId = request.queryValue(QStringLiteral("userId"));
    if (!signedIn(userId, request.queryValue(QStringLiteral("accessToken"))))
        return FakeReply::json(refusal(0));
    const QString gameId = request.queryValue(QStringLiteral("gameId"));
    // The game id is not looked up here, so an unknown one answers false instead of a refusal.
    return FakeReply::json(Json{{"type", "success"}, {"isFavorite", state.favourites.value(userId).contains(gameId)}});
}

// The request names no wanted state: each successful call flips it. For lumen-isles, which starts
// at 271, the first call by a user gives 272 and the next one by that user 271 again.
FakeReply toggleFavouriteRoute(GamesState &state, const FakeRequest &request)
{
    const Json body = request.json();
    const QString userId = bodyText(body, "userId");
    if (!signedIn(userId, bodyText(body, "accessToken")))
        return FakeReply::json(refusal(0));
    const QString gameId = bodyText(body, "gameId");
    if (!findGame(gameId))
        return FakeReply::json(refusal(1));
    QSet<QString> &mine = state.favourites[userId];
    // remove() reports whether the id was there, so it both tests and removes. The set and the
    // count must change together, or the total drifts.
    if (mine.remove(gameId)) {
        state.favouriteCounts[gameId] -= 1;
    } else {
        mine.insert(gameId);
        state.favouriteCounts[gameId] += 1;
    }
    return FakeReply::json(Json{{"type", "success"}});
}

FakeReply acceptInviteRoute(const FakeRequest &request)
{
    const Json body = request.json();
    if (!signedIn(bodyText(body, "userId"), bodyText(body, "accessToken")))
        return FakeReply::json(refusal(0));
    const QString inviteId = bodyText(body, "inviteId");
    if (inviteId.isEmpty())
        return FakeReply::json(Json{{"type", "error"}, {"code", "INVITE_NOT_FOUND"}, {"error", "Invite not found."}});
    // Any invite leads to the first game's main server.
    return FakeReply::json(
        Json{{"type", "success"}, {"gameId", kGames[0].id}, {"serverId", "main"}, {"instance", 0}, {"requestId", ""}});
}

// One allocation: "starting", then "loading_map", then ready on the third poll.
FakeReply connectRoute(GamesState &state, const FakeRequest &request, bool moderation)
{
    const Json body = request.json();
    // Takes the caller itself instead of using signedIn, because the moderator flag is needed
    // next.
    const auto caller = demo_sessions::callerFor(bodyText(body, "userId"), bodyText(body, "accessToken"));
    if (!caller)
        return FakeReply::json(refusal(0));
    if (moderation && !caller->moderator)
        return FakeReply::json(Json{{"type", "error"}, {"code", "MODERATION_ACCESS_DENIED"}});
    const QString gameId = bodyText(body, "gameId");
    const GameSeed *seed = findGame(gameId);
    // A moderator may go on with a game that is not in kGames; from here on seed can be null and
    // each use needs its fallback.
    if (!seed && !moderation)
        return FakeReply::json(refusal(1));
    const QString worldType = bodyText(body, "worldType");
    QString requestId = bodyText(body, "requestId");
    // An empty, unknown or already finished request id starts a new allocation, and the reply
    // carries the new id. A caller that drops the id therefore starts over each time and never
    // reaches the third poll.
    if (!state.allocations.contains(requestId)) {
        requestId = QStringLiteral("demo-alloc-%1").arg(state.nextAllocation++);
        state.allocations.insert(requestId, DemoAllocation{gameId, 0, {}});
    }
    // Refers into the hash, so nothing may be inserted or removed while it is in use; the removal
    // below comes after its last use.
    DemoAllocation &allocation = state.allocations[requestId];
    if (!worldType.isEmpty())
        allocation.worldType = worldType;
    // The demo's new submission under review has no world yet either.
    const bool needsWorldType = seed ? seed->needsWorldType : moderation && gameId == QLatin1String("moss-garden");
    // Returns before the poll is counted. For forge-keep, a first call without a world type gets
    // this reply with "demo-alloc-1"; sending that id with "flat" then counts as poll 1 and
    // answers "starting".
    if (needsWorldType && allocation.worldType.isEmpty())
        return FakeReply::json(Json{{"type", "success"},
                                    {"status", "world_type_required"},
                                    {"requiresWorldType", true},
                                    {"requestId", requestId.toStdString()},
                                    {"allowedWorldTypes", Json::array({"default", "flat", "void"})}});
    ++allocation.polls;
    const int port = seed ? seed->port : 25570;
    // The server id is derived from the request id, for example "srv-demo-alloc-1", so it stays
    // the same across the polls of one allocation.
    Json reply{{"type", "success"},
               {"requestId", requestId.toStdString()},
               {"serverId", QString(QStringLiteral("srv-") + requestId).toStdString()},
               {"instance", 1}};
    // Polls 1 and 2 answer "starting" and "loading_map"; poll 3 falls through to the ready reply.
    // Calls are counted, not time: "retryAfterMs" is a hint to the caller and is not enforced
    // here.
    if (allocation.polls < 3) {
        reply["status"] = allocation.polls == 1 ? "starting" : "loading_map";
        reply["connectable"] = false;
        reply["retryAfterMs"] = 400;
        return FakeReply::json(reply);
    }
    reply["status"] = "game_ready";
    reply["connectable"] = true;
    reply["server"] = Json{{"ip", "127.0.0.1"},
                           {"port", port},
                           {"online", seed ? seed->online : 0},
                           {"slots", seed ? seed->slotCount : 10}};
    // Frees the finished allocation; sending its id again begins a new one under another number.
    state.allocations.remove(requestId);
    return FakeReply::json(reply);
}

void registerGames(testing::FakeBackend &backend, const DemoContext &context)
{
    // The handlers below capture this pointer by value, so the state lives as long as a route
    // still holds it.
    auto state = std::make_shared<GamesState>();
    state->baseUrl = context.baseUrl;
    // Gives starting totals of 271, 169 and 133, from 57, 23 and 11 players online. Without them
    // the first toggle would count up from 0.
    for (const GameSeed &seed : kGames)
        state->favouriteCounts.insert(QString::fromLatin1(seed.id), 100 + seed.online * 3);

    // Drawn at the first request: the services start without waiting for pictures.
    for (const GameSeed &seed : kGames) {
        // The std::pair makes both names plain const char pointers; the bare literals have
        // different array types and could not share one list.
        for (const auto &[kind, size] : {std::pair{"icon", QSize(256, 256)}, std::pair{"cover", QSize(960, 540)}}) {
            // One buffer per picture, held by pointer so that copies of the handler share it and
            // the const lambda can still fill it.
            auto drawn = std::make_shared<QByteArray>();
            backend.route("GET", QByteArray("/demo/games/art/") + seed.id + "-" + kind + ".png",
                          [drawn, size, light = seed.light, dark = seed.dark](const FakeRequest &) {
                              // Empty means not drawn yet; later requests reuse the stored bytes.
                              if (drawn->isEmpty())
                                  *drawn = demo_art::drawnPicturePng(size, light, dark);
                              return FakeReply::text(*drawn, 200, "image/png");
                          });
        }
    }
    backend.route("GET", "/games", [state](const FakeRequest &r) { return gamesRoute(*state, r); });
    backend.route("GET", "/creator/games", [state](const FakeRequest &r) {
        if (!signedIn(r.queryValue(QStringLiteral("userId")), r.queryValue(QStringLiteral("accessToken"))))
            return FakeReply::json(refusal(0));
        return FakeReply::json(
            Json{{"type", "success"},
                 {"games", Json::array({gameJson(kGames[1], *state, QDateTime::currentMSecsSinceEpoch())})}});
    });
    backend.route("GET", "/creator/games/core-versions", [](const FakeRequest &r) {
        if (!signedIn(r.queryValue(QStringLiteral("userId")), r.queryValue(QStringLiteral("accessToken"))))
            return FakeReply::json(refusal(0));
        return FakeReply::json(
            Json{{"type", "success"}, {"latest", "1.4.0"}, {"versions", Json::array({"1.2.0", "1.3.0", "1.4.0"})}});
    });
    backend.route("GET", "/launcher/games/versions", versionsRoute);
    backend.route("GET", "/games/favorite", [state](const FakeRequest &r) { return favouriteRoute(*state, r); });
    backend.route("POST", "/games/favorite/interaction",
                  [state](const FakeRequest &r) { return toggleFavouriteRoute(*state, r); });
    backend.route("POST", "/launcher/game-invites/accept", acceptInviteRoute);
    // This route and the moderation one run the same code on the same allocations; they differ in
    // the flag, which demands a moderator and admits games outside kGames.
    backend.route("POST", "/launcher/games/connect",
                  [state](const FakeRequest &r) { return connectRoute(*state, r, false); });
    backend.route("POST", "/launcher/moderation/connect",
                  [state](const FakeRequest &r) { return connectRoute(*state, r, true); });
    backend.route("GET", "/controlmap/default.joy.json",
                  FakeReply::json(Json{{"version", 1}, {"bindings", Json::object()}}));
}

// Constructing this object before main runs is what adds the module; nothing calls registerGames
// by name.
const DemoModuleRegistration registration("games", registerGames);

} // namespace
} // namespace velmoro::demo
