// Demo users service: the signed-in player's profile and privacy settings,
// a small directory of players, friends with presence, friend requests in both
// directions, invitation links and image uploads (served back from memory).
#include "demo_registry.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <memory>

namespace velmoro::demo {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReply;
using testing::FakeRequest;

struct Player {
    QString id;
    QString login;
    QString realName;
    QString status;
    QString presenceState; // ONLINE, PLAYING, OFFLINE
    QString gameId;
    QString mapName;
};

struct Relation {
    QString state; // friends, incoming, outgoing
    int requestId = 0;
    qint64 addedDate = 0;
};

struct UsersState {
    QUrl baseUrl;
    QList<Player> players;
    QHash<QString, Relation> relations; // other player's id -> relation to the signed-in player
    Json privacy{{"privateProfile", false},   {"messages", "everyone"},       {"gameInvites", "friends"},
                 {"groupInvites", "friends"}, {"friendRequests", "everyone"}, {"presence", "everyone"}};
    Json settings{{"login", "demo"},
                  {"status", "Exploring the demo worlds"},
                  {"realName", "Demo Player"},
                  {"gender", 0},
                  {"birthDay", 0},
                  {"birthMonth", 0},
                  {"birthYear", 0}};
    QHash<QString, QByteArray> images; // "avatar" / "header" -> JPEG bytes
    QHash<QString, int> imageRevisions; // bumped per upload: a new address for each new picture
    QHash<QString, QString> invites;   // token -> inviting player's id
    int nextRequestId = 503;
    int nextInvite = 1;
};

Json refusal(const Json &error)
{
    return Json{{"type", "error"}, {"error", error}};
}

QString bodyText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return {};
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump()).trimmed();
}

std::string text(const QString &value)
{
    return value.toStdString();
}

const Player *findPlayer(const UsersState &state, const QString &id)
{
    for (const Player &player : state.players)
        if (player.id == id)
            return &player;
    return nullptr;
}

Json playerProfile(const Player &player)
{
    return Json{{"userId", text(player.id)},
                {"login", text(player.login)},
                {"realName", text(player.realName)},
                {"status", text(player.status)},
                {"avatar", nullptr}};
}

Json presenceOf(const Player &player)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Json presence{{"userId", text(player.id)}, {"state", text(player.presenceState)}, {"gameId", text(player.gameId)}};
    if (!player.mapName.isEmpty())
        presence["mapName"] = text(player.mapName);
    if (player.presenceState == QLatin1String("PLAYING"))
        presence["joinedAt"] = now - 25 * 60 * 1000;
    presence["lastSeenAt"] = player.presenceState == QLatin1String("OFFLINE") ? now - 5 * 3600 * 1000 : now;
    return presence;
}

Json relationEntry(const Player &player, const Relation &relation)
{
    Json entry{{"profile", playerProfile(player)}, {"relationship", Json{{"state", text(relation.state)}}}};
    if (relation.requestId > 0)
        entry["requestId"] = relation.requestId;
    if (relation.addedDate > 0)
        entry["addedDate"] = relation.addedDate;
    return entry;
}

Json friendsReply(const UsersState &state)
{
    Json list = Json::object(), toMe = Json::object(), fromMe = Json::object(), presence = Json::object();
    for (const Player &player : state.players) {
        const auto it = state.relations.find(player.id);
        if (it == state.relations.end())
            continue;
        Json &target = it->state == QLatin1String("friends")    ? list
                       : it->state == QLatin1String("incoming") ? toMe
                                                                : fromMe;
        target[text(player.id)] = relationEntry(player, *it);
        if (it->state == QLatin1String("friends"))
            presence[text(player.id)] = presenceOf(player);
    }
    return Json{{"type", "success"},
                {"list", list},
                {"requestsToMe", toMe},
                {"requestsFromMe", fromMe},
                {"presence", presence}};
}

Json imageJson(const UsersState &state, const QString &kind)
{
    if (!state.images.contains(kind))
        return nullptr;
    // The revision in the name lets image caches see an upload as a new picture.
    const std::string path =
        "/media/me/" + kind.toStdString() + "-" + std::to_string(state.imageRevisions.value(kind)) + ".jpg";
    return Json{{"originalUrl", path}, {"thumbnailUrl", path}};
}

FakeReply searchRoute(const UsersState &state, const FakeRequest &request)
{
    const QString query = request.queryValue(QStringLiteral("query")).trimmed();
    Json items = Json::object(), presence = Json::object();
    for (const Player &player : state.players) {
        if (!player.login.contains(query, Qt::CaseInsensitive) && !player.realName.contains(query, Qt::CaseInsensitive))
            continue;
        const Relation relation = state.relations.value(player.id, Relation{QStringLiteral("none")});
        items[text(player.id)] = relationEntry(player, relation);
        if (relation.state == QLatin1String("friends"))
            presence[text(player.id)] = presenceOf(player);
    }
    return FakeReply::json(Json{{"type", "success"}, {"items", items}, {"presence", presence}});
}

FakeReply profileRoute(const UsersState &state, const FakeRequest &request)
{
    const QString profileId = request.queryValue(QStringLiteral("profileUserId")).trimmed();
    const QString me = request.queryValue(QStringLiteral("userId")).trimmed();
    if (profileId.isEmpty() || profileId == me) {
        Json friends = Json::object();
        for (const Player &player : state.players)
            if (state.relations.value(player.id).state == QLatin1String("friends"))
                friends[text(player.id)] = Json{{"userId", text(player.id)}, {"login", text(player.login)}};
        Json reply{{"type", "success"}, {"userId", text(me)}};
        for (const char *key : {"login", "realName", "status"})
            reply[key] = state.settings[key];
        reply["avatar"] = imageJson(state, QStringLiteral("avatar"));
        reply["header"] = imageJson(state, QStringLiteral("header"));
        reply["friends"] = friends;
        reply["auth"] = Json{{"isMyAccount", true}};
        return FakeReply::json(reply);
    }
    const Player *player = findPlayer(state, profileId);
    if (!player)
        return FakeReply::json(refusal(7));
    Json reply = playerProfile(*player);
    reply["type"] = "success";
    reply["header"] = nullptr;
    reply["friends"] = Json::object();
    const Relation relation = state.relations.value(profileId);
    Json auth{{"isMyAccount", false}, {"friendsStatus", relation.state == QLatin1String("friends") ? 2 : 0}};
    if (relation.requestId > 0)
        auth["requestId"] = relation.requestId;
    reply["auth"] = auth;
    return FakeReply::json(reply);
}

FakeReply settingsChangeRoute(UsersState &state, const Json &body)
{
    static const QRegularExpression loginPattern(QStringLiteral("^[A-Za-z0-9_]{3,15}$"));
    if (!loginPattern.match(bodyText(body, "login")).hasMatch())
        return FakeReply::json(refusal(5));
    if (bodyText(body, "realName").size() > 40)
        return FakeReply::json(refusal(2));
    if (bodyText(body, "status").size() > 120)
        return FakeReply::json(refusal(6));
    for (const char *key : {"login", "status", "realName", "gender", "birthDay", "birthMonth", "birthYear"})
        if (body.contains(key))
            state.settings[key] = body[key];
    return FakeReply::json(Json{{"type", "success"}});
}

FakeReply privacyChangeRoute(UsersState &state, const Json &body)
{
    for (const char *key : {"privateProfile", "messages", "gameInvites", "groupInvites", "friendRequests", "presence"})
        if (body.contains(key))
            state.privacy[key] = body[key];
    Json reply = state.privacy;
    reply["type"] = "success";
    return FakeReply::json(reply);
}

// The file part of a multipart form: the bytes between its blank line and the closing boundary.
QByteArray multipartFile(const FakeRequest &request)
{
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return {};
    const QByteArray boundary = "--" + type.mid(at + 9).trimmed();
    const qsizetype part = request.body.indexOf("name=\"file\"");
    const qsizetype start = part < 0 ? -1 : request.body.indexOf("\r\n\r\n", part);
    const qsizetype end = request.body.lastIndexOf("\r\n" + boundary + "--");
    if (start < 0 || end <= start)
        return {};
    return request.body.mid(start + 4, end - start - 4);
}

FakeReply uploadRoute(UsersState &state, const FakeRequest &request, const QString &kind)
{
    if (request.queryValue(QStringLiteral("userId")).isEmpty() && !request.body.contains("name=\"userId\""))
        return FakeReply::json(refusal(0));
    const QByteArray bytes = multipartFile(request);
    if (bytes.size() < 4 || !bytes.startsWith("\xFF\xD8"))
        return FakeReply::json(refusal(2));
    if (bytes.size() > 8 * 1024 * 1024)
        return FakeReply::json(refusal(1));
    state.images.insert(kind, bytes);
    state.imageRevisions[kind] += 1;
    return FakeReply::json(Json{{"type", "success"}});
}

FakeReply requestAction(UsersState &state, const QString &path, const Json &body)
{
    const int requestId = bodyText(body, "requestId").toInt();
    auto byRequest = [&]() -> QString {
        for (auto it = state.relations.begin(); it != state.relations.end(); ++it)
            if (it->requestId == requestId && requestId > 0)
                return it.key();
        return {};
    };
    if (path.endsWith(QLatin1String("/create"))) {
        const QString target = bodyText(body, "toUserId");
        if (!findPlayer(state, target))
            return FakeReply::json(refusal(3));
        Relation &relation = state.relations[target];
        if (relation.state == QLatin1String("incoming")) {
            relation = Relation{QStringLiteral("friends"), 0, QDateTime::currentMSecsSinceEpoch()};
            return FakeReply::json(Json{{"type", "success"}, {"status", "friends"}});
        }
        if (relation.state != QLatin1String("friends"))
            relation = Relation{QStringLiteral("outgoing"), state.nextRequestId++, 0};
        return FakeReply::json(Json{{"type", "success"}, {"status", "created"}});
    }
    QString other = path.endsWith(QLatin1String("/cancel")) ? bodyText(body, "toUserId") : byRequest();
    if (path.endsWith(QLatin1String("/delete")))
        other = bodyText(body, "friendUserId");
    if (other.isEmpty() || !state.relations.contains(other))
        return FakeReply::json(Json{{"type", "error"}, {"message", "Friend request not found."}});
    if (path.endsWith(QLatin1String("/accept")))
        state.relations[other] = Relation{QStringLiteral("friends"), 0, QDateTime::currentMSecsSinceEpoch()};
    else
        state.relations.remove(other);
    return FakeReply::json(Json{{"type", "success"}});
}

FakeReply inviteRoute(UsersState &state, const QString &path, const Json &body)
{
    if (path.endsWith(QLatin1String("/create"))) {
        const QString token = QStringLiteral("demo-invite-%1").arg(state.nextInvite++);
        state.invites.insert(token, QStringLiteral("2006"));
        return FakeReply::json(Json{{"type", "success"},
                                    {"token", text(token)},
                                    {"url", text(QStringLiteral("velmoro://friends?invite=") + token)}});
    }
    const QString inviter = state.invites.value(bodyText(body, "token"));
    if (inviter.isEmpty())
        return FakeReply::json(Json{{"type", "error"}, {"message", "Invite link is not valid."}});
    state.relations[inviter] = Relation{QStringLiteral("friends"), 0, QDateTime::currentMSecsSinceEpoch()};
    return FakeReply::json(Json{{"type", "success"}, {"status", "friends"}});
}

void seed(UsersState &state)
{
    const QString none;
    state.players = {
        {QStringLiteral("2001"), QStringLiteral("nova"), QStringLiteral("Nova Reyes"),
         QStringLiteral("Chasing treasure"), QStringLiteral("PLAYING"), QStringLiteral("lumen-isles"),
         QStringLiteral("Crystal Caves")},
        {QStringLiteral("2002"), QStringLiteral("riverfox"), none, QStringLiteral("brb"), QStringLiteral("ONLINE"),
         none, none},
        {QStringLiteral("2003"), QStringLiteral("quartz"), QStringLiteral("Quinn"), none, QStringLiteral("OFFLINE"),
         none, none},
        {QStringLiteral("2004"), QStringLiteral("emberly"), QStringLiteral("Emberly Stone"), none,
         QStringLiteral("ONLINE"), none, none},
        {QStringLiteral("2005"), QStringLiteral("tidewalker"), none, QStringLiteral("Racing all day"),
         QStringLiteral("PLAYING"), QStringLiteral("starlight-race"), none},
        {QStringLiteral("2006"), QStringLiteral("pixelmoth"), none, none, QStringLiteral("OFFLINE"), none, none},
        {QStringLiteral("2007"), QStringLiteral("granite"), QStringLiteral("Gran Ite"), none, QStringLiteral("ONLINE"),
         none, none},
    };
    const qint64 added = QDateTime::currentMSecsSinceEpoch() - 14LL * 24 * 3600 * 1000;
    state.relations.insert(QStringLiteral("2001"), Relation{QStringLiteral("friends"), 0, added});
    state.relations.insert(QStringLiteral("2002"), Relation{QStringLiteral("friends"), 0, added});
    state.relations.insert(QStringLiteral("2003"), Relation{QStringLiteral("friends"), 0, added});
    state.relations.insert(QStringLiteral("2004"), Relation{QStringLiteral("incoming"), 501, 0});
    state.relations.insert(QStringLiteral("2005"), Relation{QStringLiteral("outgoing"), 502, 0});
    state.invites.insert(QStringLiteral("demo-invite"), QStringLiteral("2006"));
}

bool signedIn(const FakeRequest &request)
{
    if (request.method == "GET")
        return !request.queryValue(QStringLiteral("userId")).isEmpty()
               && !request.queryValue(QStringLiteral("accessToken")).isEmpty();
    const Json body = request.json();
    return !bodyText(body, "userId").isEmpty() && !bodyText(body, "accessToken").isEmpty();
}

void registerUsers(testing::FakeBackend &backend, const DemoContext &context)
{
    auto state = std::make_shared<UsersState>();
    state->baseUrl = context.baseUrl;
    seed(*state);
    // Every signed-in route refuses a request without a player like the service does.
    auto guarded = [state](FakeReply (*handler)(UsersState &, const FakeRequest &)) {
        return [state, handler](const FakeRequest &request) {
            return signedIn(request) ? handler(*state, request) : FakeReply::json(refusal(0));
        };
    };
    backend.route("GET", "/settings/privacy", guarded([](UsersState &s, const FakeRequest &) {
                      Json reply = s.privacy;
                      reply["type"] = "success";
                      return FakeReply::json(reply);
                  }));
    backend.route("POST", "/settings/privacy/change",
                  guarded([](UsersState &s, const FakeRequest &r) { return privacyChangeRoute(s, r.json()); }));
    backend.route("GET", "/settings/info", guarded([](UsersState &s, const FakeRequest &) {
                      Json reply = s.settings;
                      reply["type"] = "success";
                      reply["avatar"] = imageJson(s, QStringLiteral("avatar"));
                      reply["header"] = imageJson(s, QStringLiteral("header"));
                      return FakeReply::json(reply);
                  }));
    backend.route("POST", "/settings/info/change",
                  guarded([](UsersState &s, const FakeRequest &r) { return settingsChangeRoute(s, r.json()); }));
    backend.route("GET", "/profile", guarded([](UsersState &s, const FakeRequest &r) { return profileRoute(s, r); }));
    backend.route("GET", "/friends",
                  guarded([](UsersState &s, const FakeRequest &) { return FakeReply::json(friendsReply(s)); }));
    backend.route("GET", "/presence/friends", guarded([](UsersState &s, const FakeRequest &) {
                      return FakeReply::json(Json{{"type", "success"}, {"items", friendsReply(s)["presence"]}});
                  }));
    backend.route("GET", "/friends/search",
                  guarded([](UsersState &s, const FakeRequest &r) { return searchRoute(s, r); }));
    for (const char *path : {"/friends/request/create", "/friends/request/accept", "/friends/request/decline",
                             "/friends/request/cancel", "/friends/delete"})
        backend.route("POST", path, guarded([](UsersState &s, const FakeRequest &r) {
                          return requestAction(s, QString::fromUtf8(r.path), r.json());
                      }));
    for (const char *path : {"/friends/invite/create", "/friends/invite/redeem"})
        backend.route("POST", path, guarded([](UsersState &s, const FakeRequest &r) {
                          return inviteRoute(s, QString::fromUtf8(r.path), r.json());
                      }));
    backend.route("GET", "/friends/invite/preview", [state](const FakeRequest &request) {
        const Player *player =
            findPlayer(*state, state->invites.value(request.queryValue(QStringLiteral("token")).trimmed()));
        if (!player)
            return FakeReply::json(Json{{"type", "error"}, {"message", "Invite link is not valid."}});
        return FakeReply::json(Json{{"type", "success"}, {"profile", playerProfile(*player)}});
    });
    backend.route("POST", "/avatar/upload",
                  [state](const FakeRequest &r) { return uploadRoute(*state, r, QStringLiteral("avatar")); });
    backend.route("POST", "/header/upload",
                  [state](const FakeRequest &r) { return uploadRoute(*state, r, QStringLiteral("header")); });
    backend.routePrefix("GET", "/media/me/", [state](const FakeRequest &request) {
        // "/media/me/<kind>-<revision>.jpg"; an older revision still gets the current picture.
        const QString kind = QString::fromUtf8(request.path.mid(10)).section(QLatin1Char('.'), 0, 0).section(
            QLatin1Char('-'), 0, 0);
        if (!state->images.contains(kind))
            return FakeReply::json(refusal(404), 404);
        return FakeReply::text(state->images.value(kind), 200, "image/jpeg");
    });
}

const DemoModuleRegistration registration("users", registerUsers);

} // namespace
} // namespace velmoro::demo
