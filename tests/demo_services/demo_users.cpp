// Demo users service: each account's own profile and privacy settings, a
// small directory of players (the accounts among them once they sign in),
// friends with presence, friend requests in both directions, invitation links
// and image uploads (served back from memory). Every signed-in route needs a
// live session of the demo account service for the user id it names.
#include "demo_registry.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <memory>
#include <optional>

namespace velmoro::demo {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReply;
using testing::FakeRequest;

// One row of the directory, used for seeded players and signed-in accounts alike. Search, friend
// lists and other people's profiles read from here, so an account's login, real name and status
// exist twice: here and in its settings.
struct Player {
    QString id;
    QString login;
    QString realName;
    QString status;
    QString presenceState; // ONLINE, PLAYING, OFFLINE
    QString gameId;
    QString mapName;
};

// A default-made Relation has an empty state, which matches none of the named ones; lookups with
// value() rely on that to mean "no relation". A requestId or addedDate of 0 means there is none,
// and replies then leave the field out.
struct Relation {
    QString state; // friends, incoming, outgoing
    int requestId = 0;
    qint64 addedDate = 0;
};

// What the service keeps for one account.
struct AccountUsers {
    // Holds at most one relation per other player, so a new state replaces the old one. When the
    // other player is an account too, its own table holds the mirrored entry.
    QHash<QString, Relation> relations; // other player's id -> relation to this account
    // The defaults of a new account. privacyChangeRoute accepts these same six names, so a setting
    // added here must be added there as well to be changeable.
    Json privacy{{"privateProfile", false},   {"messages", "everyone"},       {"gameInvites", "friends"},
                 {"groupInvites", "friends"}, {"friendRequests", "everyone"}, {"presence", "everyone"}};
    // Filled by accountFor before any route reads it. profileRoute reads it through a const
    // reference, where operator[] requires the key to exist, so the login, real name and status
    // must be present from the start.
    Json settings;
    QHash<QString, QByteArray> images;  // "avatar" / "header" -> JPEG bytes
    QHash<QString, int> imageRevisions; // bumped per upload: a new address for each new picture
};

struct UsersState {
    QUrl baseUrl;
    QList<Player> players;                 // the directory; accounts join it at their first request
    QHash<QString, AccountUsers> accounts; // user id -> its data
    QHash<QString, QString> invites;       // token -> inviting player's id
    // Starts above 501 and 502, the ids that accountFor gives to the seeded requests of account
    // 1001, so new requests cannot clash with them.
    int nextRequestId = 503;
    // Numbers the generated tokens, "demo-invite-1" first. The seeded token has no number, so the
    // two kinds stay apart.
    int nextInvite = 1;
};

// Refusal with a service code, passed on as JSON so that a number stays a number. Refusals that
// carry a readable "message" instead are built by their routes.
Json refusal(const Json &error)
{
    return Json{{"type", "error"}, {"error", error}};
}

// Reads a field as trimmed text whether it was sent as a string or not: 501 and "501" both give
// "501", because other types go through dump(). A missing or null field gives an empty string,
// which callers treat as not given.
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

// Returns a pointer into the directory list, or null for an unknown id. accountFor may append to
// that list and move its rows, so use the pointer within the current request and do not keep it.
const Player *findPlayer(const UsersState &state, const QString &id)
{
    for (const Player &player : state.players)
        if (player.id == id)
            return &player;
    return nullptr;
}

// The short form of a player used in lists. The avatar is null here; profileRoute replaces it when
// the player is an account, since uploads are kept with the account.
Json playerProfile(const Player &player)
{
    return Json{{"userId", text(player.id)},
                {"login", text(player.login)},
                {"realName", text(player.realName)},
                {"status", text(player.status)},
                {"avatar", nullptr}};
}

// Times are counted back from the present moment, so the demo looks fresh however long it has been
// running. A playing player joined 25 minutes ago (1,500,000 ms) and an offline one was last seen
// five hours ago (18,000,000 ms).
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

// Combines a directory row with the caller's relation to it. A friend gets addedDate, a pending
// request gets requestId, and the "none" relation from searchRoute gets neither.
Json relationEntry(const Player &player, const Relation &relation)
{
    Json entry{{"profile", playerProfile(player)}, {"relationship", Json{{"state", text(relation.state)}}}};
    if (relation.requestId > 0)
        entry["requestId"] = relation.requestId;
    if (relation.addedDate > 0)
        entry["addedDate"] = relation.addedDate;
    return entry;
}

// Sorts the caller's relations into friends and the two request lists. It walks the directory and
// not the hash, because the hash has no stable order while ordered_json keeps the order of
// insertion. Presence is given for friends and not for pending requests.
Json friendsReply(const UsersState &state, const AccountUsers &me)
{
    Json list = Json::object(), toMe = Json::object(), fromMe = Json::object(), presence = Json::object();
    for (const Player &player : state.players) {
        const auto it = me.relations.find(player.id);
        if (it == me.relations.end())
            continue;
        // A reference to the list this player belongs in, so the entry is built in one place.
        // Whatever is neither "friends" nor "incoming" lands among the requests sent by the
        // caller.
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

// Gives null until a picture of this kind has been uploaded. After a second avatar upload account
// 1001 gets "/media/1001/avatar-2.jpg", a path that the media route takes apart again. No smaller
// copy is made, so both addresses are the same.
Json imageJson(const QString &userId, const AccountUsers &account, const QString &kind)
{
    if (!account.images.contains(kind))
        return nullptr;
    // The revision in the name lets image caches see an upload as a new picture.
    const std::string path = "/media/" + userId.toStdString() + "/" + kind.toStdString() + "-"
                             + std::to_string(account.imageRevisions.value(kind)) + ".jpg";
    return Json{{"originalUrl", path}, {"thumbnailUrl", path}};
}

// The other side of a relation between two accounts; a directory player keeps none.
void mirrorRelation(UsersState &state, const QString &me, const QString &other, const std::optional<Relation> &mine)
{
    // This check must come before the operator[] below, which would create an empty account for an
    // unknown id. accountFor would later find that entry and skip the profile and friends it gives
    // to a new account.
    if (!state.accounts.contains(other))
        return;
    QHash<QString, Relation> &theirs = state.accounts[other].relations;
    if (!mine) {
        theirs.remove(me);
        return;
    }
    // The request id and date are copied unchanged, so both sides know a request by the same
    // number. Only the direction is turned round; "friends" has none and stays as it is.
    Relation mirrored = *mine;
    if (mine->state == QLatin1String("incoming"))
        mirrored.state = QStringLiteral("outgoing");
    else if (mine->state == QLatin1String("outgoing"))
        mirrored.state = QStringLiteral("incoming");
    theirs.insert(me, mirrored);
}

// Every change of a relation after seeding goes through here, which keeps both tables in step. An
// empty `mine` ends the relation on both sides. The caller's account must already exist, which the
// guard in registerUsers sees to.
void setRelation(UsersState &state, const QString &me, const QString &other, const std::optional<Relation> &mine)
{
    if (mine)
        state.accounts[me].relations.insert(other, *mine);
    else
        state.accounts[me].relations.remove(other);
    mirrorRelation(state, me, other, mine);
}

// Matches the query anywhere in the login or the real name, ignoring case. An empty query is
// contained in every name, so it lists the whole directory except the caller.
FakeReply searchRoute(UsersState &state, const QString &me, const FakeRequest &request)
{
    const QString query = request.queryValue(QStringLiteral("query")).trimmed();
    const AccountUsers &mine = state.accounts[me];
    Json items = Json::object(), presence = Json::object();
    for (const Player &player : state.players) {
        if (player.id == me)
            continue;
        if (!player.login.contains(query, Qt::CaseInsensitive) && !player.realName.contains(query, Qt::CaseInsensitive))
            continue;
        // Players without a relation get the state "none" in the reply; it is made up here and not
        // stored.
        const Relation relation = mine.relations.value(player.id, Relation{QStringLiteral("none")});
        items[text(player.id)] = relationEntry(player, relation);
        if (relation.state == QLatin1String("friends"))
            presence[text(player.id)] = presenceOf(player);
    }
    return FakeReply::json(Json{{"type", "success"}, {"items", items}, {"presence", presence}});
}

// Answers in two shapes. The caller's own profile, asked for by id or by leaving the id out, comes
// from the settings and lists friends; anyone else's comes from the directory row, with the
// caller's relation to them in "auth".
FakeReply profileRoute(UsersState &state, const QString &me, const FakeRequest &request)
{
    const QString profileId = request.queryValue(QStringLiteral("profileUserId")).trimmed();
    const AccountUsers &mine = state.accounts[me];
    if (profileId.isEmpty() || profileId == me) {
        Json friends = Json::object();
        for (const Player &player : state.players)
            if (mine.relations.value(player.id).state == QLatin1String("friends"))
                friends[text(player.id)] = Json{{"userId", text(player.id)}, {"login", text(player.login)}};
        Json reply{{"type", "success"}, {"userId", text(me)}};
        for (const char *key : {"login", "realName", "status"})
            reply[key] = mine.settings[key];
        reply["avatar"] = imageJson(me, mine, QStringLiteral("avatar"));
        reply["header"] = imageJson(me, mine, QStringLiteral("header"));
        reply["friends"] = friends;
        reply["auth"] = Json{{"isMyAccount", true}};
        return FakeReply::json(reply);
    }
    const Player *player = findPlayer(state, profileId);
    if (!player)
        return FakeReply::json(refusal(7));
    Json reply = playerProfile(*player);
    reply["type"] = "success";
    // Seeded directory players have no account and so no pictures. Looking up with constFind keeps
    // a mere profile visit from creating one.
    const auto account = state.accounts.constFind(profileId);
    if (account != state.accounts.cend())
        reply["avatar"] = imageJson(profileId, *account, QStringLiteral("avatar"));
    reply["header"] =
        account != state.accounts.cend() ? imageJson(profileId, *account, QStringLiteral("header")) : Json(nullptr);
    // Another player's friends are not disclosed; the field is still sent, as an empty object.
    reply["friends"] = Json::object();
    const Relation relation = mine.relations.value(profileId);
    // friendsStatus tells a friend (2) from everyone else (0). A pending request, in either
    // direction, also reports 0 and shows by its requestId.
    Json auth{{"isMyAccount", false}, {"friendsStatus", relation.state == QLatin1String("friends") ? 2 : 0}};
    if (relation.requestId > 0)
        auth["requestId"] = relation.requestId;
    reply["auth"] = auth;
    return FakeReply::json(reply);
}

// All checks run before the first write, so a refused change leaves the settings as they were.
// Each check has its own code, and the first one that fails decides the answer.
FakeReply settingsChangeRoute(UsersState &state, const QString &me, const Json &body)
{
    // Letters, digits and underscore, 3 to 15 of them: "ab" is refused and "nova_7" passes. A body
    // without a login reads as an empty string and is refused too, so the login must be sent with
    // every change.
    static const QRegularExpression loginPattern(QStringLiteral("^[A-Za-z0-9_]{3,15}$"));
    if (!loginPattern.match(bodyText(body, "login")).hasMatch())
        return FakeReply::json(refusal(5));
    // Lengths are counted in QString's UTF-16 units after trimming, so 40 passes and 41 does not.
    // A real name or status left out counts as empty and passes.
    if (bodyText(body, "realName").size() > 40)
        return FakeReply::json(refusal(2));
    if (bodyText(body, "status").size() > 120)
        return FakeReply::json(refusal(6));
    Json &settings = state.accounts[me].settings;
    // Fields that were not sent keep their old value, and names outside this list are ignored.
    for (const char *key : {"login", "status", "realName", "gender", "birthDay", "birthMonth", "birthYear"})
        if (body.contains(key))
            settings[key] = body[key];
    // Others find the account under what it now says of itself.
    for (Player &player : state.players) {
        if (player.id != me)
            continue;
        player.login = QString::fromStdString(settings.value("login", ""));
        player.realName = QString::fromStdString(settings.value("realName", ""));
        player.status = QString::fromStdString(settings.value("status", ""));
    }
    return FakeReply::json(Json{{"type", "success"}});
}

// Copies the known names from the body and ignores others; the values are stored as sent. The
// reply carries the complete set after the change, not just the changed fields.
FakeReply privacyChangeRoute(AccountUsers &mine, const Json &body)
{
    for (const char *key : {"privateProfile", "messages", "gameInvites", "groupInvites", "friendRequests", "presence"})
        if (body.contains(key))
            mine.privacy[key] = body[key];
    // A copy, so that the "type" added for the reply does not end up among the stored settings.
    Json reply = mine.privacy;
    reply["type"] = "success";
    return FakeReply::json(reply);
}

// The value of a named field of a multipart form: the bytes between its blank line and the next line break.
QByteArray multipartField(const FakeRequest &request, const QByteArray &name)
{
    // The blank line must follow the name directly. A part with another header in between, as a
    // file part usually has, is not found this way.
    const qsizetype part = request.body.indexOf(QByteArray("name=\"" + name + "\"\r\n\r\n"));
    if (part < 0)
        return {};
    // The 11 is what surrounds the name in the searched text: six characters of name=" before it,
    // then the closing quote and two line breaks of two bytes each. For "userId" the value starts
    // 6 + 11 = 17 bytes after the match.
    const qsizetype start = part + name.size() + 11;
    const qsizetype end = request.body.indexOf("\r\n", start);
    return end < 0 ? QByteArray() : request.body.mid(start, end - start);
}

// The file part of a multipart form: the bytes between its blank line and the closing boundary.
QByteArray multipartFile(const FakeRequest &request)
{
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return {};
    // The 9 skips "boundary=". In the body each boundary is preceded by two dashes that the header
    // does not show.
    const QByteArray boundary = "--" + type.mid(at + 9).trimmed();
    const qsizetype part = request.body.indexOf("name=\"file\"");
    const qsizetype start = part < 0 ? -1 : request.body.indexOf("\r\n\r\n", part);
    // Searched from the end and with the closing dashes, so line breaks inside the binary data do
    // not cut the file short. The file has to be the last part, or the parts after it would be
    // read as picture data.
    const qsizetype end = request.body.lastIndexOf(QByteArray("\r\n" + boundary + "--"));
    // A missing file part leaves start at -1 and a missing closing boundary leaves end at -1; both
    // are caught here.
    if (start < 0 || end <= start)
        return {};
    // The 4 is the length of the blank line found at start. With start at 100 and end at 1104 the
    // file is 1000 bytes long.
    return request.body.mid(start + 4, end - start - 4);
}

// Stores the picture and raises its revision once both checks have passed, so a refused upload
// keeps the old picture and its address.
FakeReply uploadRoute(AccountUsers &mine, const FakeRequest &request, const QString &kind)
{
    const QByteArray bytes = multipartFile(request);
    // Looks for the two bytes that open every JPEG. The picture is not decoded, so a short body
    // with the right opening is enough for a test.
    if (bytes.size() < 4 || !bytes.startsWith("\xFF\xD8"))
        return FakeReply::json(refusal(2));
    // 8,388,608 bytes still pass. This size has a code of its own, apart from the one for a file
    // that is no JPEG.
    if (bytes.size() > 8 * 1024 * 1024)
        return FakeReply::json(refusal(1));
    mine.images.insert(kind, bytes);
    // A missing entry starts at 0, so the first upload gets revision 1.
    mine.imageRevisions[kind] += 1;
    return FakeReply::json(Json{{"type", "success"}});
}

// Serves the five friend routes and tells them apart by the end of the path. Accept and decline
// name a request, cancel and create name the other player, and delete names the friend.
FakeReply requestAction(UsersState &state, const QString &me, const QString &path, const Json &body)
{
    // Text that is no number, or no id at all, becomes 0. byRequest never matches 0, which matters
    // because friendships are stored with the request id 0.
    const int requestId = bodyText(body, "requestId").toInt();
    const QHash<QString, Relation> &mine = state.accounts[me].relations;
    // Finds the other player of a request among the caller's own relations, so a number belonging
    // to two other players finds nothing.
    auto byRequest = [&]() -> QString {
        for (auto it = mine.begin(); it != mine.end(); ++it)
            if (it->requestId == requestId && requestId > 0)
                return it.key();
        return {};
    };
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (path.endsWith(QLatin1String("/create"))) {
        const QString target = bodyText(body, "toUserId");
        if (target == me || !findPlayer(state, target))
            return FakeReply::json(refusal(3));
        const Relation relation = mine.value(target);
        // The target has already asked the caller, so the two requests meet and become a
        // friendship at once.
        if (relation.state == QLatin1String("incoming")) {
            setRelation(state, me, target, Relation{QStringLiteral("friends"), 0, now});
            return FakeReply::json(Json{{"type", "success"}, {"status", "friends"}});
        }
        // Asking again while a request is pending stores it under a new number on both sides, and
        // the old number stops working. Existing friends are left alone, though the answer is the
        // same.
        if (relation.state != QLatin1String("friends"))
            setRelation(state, me, target, Relation{QStringLiteral("outgoing"), state.nextRequestId++, 0});
        return FakeReply::json(Json{{"type", "success"}, {"status", "created"}});
    }
    QString other = path.endsWith(QLatin1String("/cancel")) ? bodyText(body, "toUserId") : byRequest();
    if (path.endsWith(QLatin1String("/delete")))
        other = bodyText(body, "friendUserId");
    // Without a relation there is nothing to act on, so repeating a decline, cancel or delete gets
    // this error the second time.
    if (other.isEmpty() || !mine.contains(other))
        return FakeReply::json(Json{{"type", "error"}, {"message", "Friend request not found."}});
    // Accepting stores a friendship without a request id, dated now. Decline, cancel and delete
    // all come down to removing the relation on both sides.
    if (path.endsWith(QLatin1String("/accept")))
        setRelation(state, me, other, Relation{QStringLiteral("friends"), 0, now});
    else
        setRelation(state, me, other, std::nullopt);
    return FakeReply::json(Json{{"type", "success"}});
}

// Creates a link or redeems one. Redeeming leaves the token in the table, so one link can make
// friends of several players.
FakeReply inviteRoute(UsersState &state, const QString &me, const QString &path, const Json &body)
{
    if (path.endsWith(QLatin1String("/create"))) {
        const QString token = QStringLiteral("demo-invite-%1").arg(state.nextInvite++);
        state.invites.insert(token, me);
        return FakeReply::json(Json{{"type", "success"},
                                    {"token", text(token)},
                                    {"url", text(QStringLiteral("velmoro://friends?invite=") + token)}});
    }
    // An unknown or missing token gives an empty inviter. Redeeming one's own link is refused as
    // well, since it would make the player their own friend.
    const QString inviter = state.invites.value(bodyText(body, "token"));
    if (inviter.isEmpty() || inviter == me)
        return FakeReply::json(Json{{"type", "error"}, {"message", "Invite link is not valid."}});
    // Replaces whatever stood between the two, so a pending request turns into a friendship. For
    // the seeded link the inviter has no account, and only the caller's side is stored.
    setRelation(state, me, inviter, Relation{QStringLiteral("friends"), 0, QDateTime::currentMSecsSinceEpoch()});
    return FakeReply::json(Json{{"type", "success"}, {"status", "friends"}});
}

void seed(UsersState &state)
{
    const QString none;
    // The values follow the field order of Player: id, login, real name, status, presence, game,
    // map. Reordering the fields there would silently shift them, as all are strings.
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
    // Player 2006 has no seeded relation to either 1001 or 1002, so redeeming this link brings
    // both accounts a new friend.
    state.invites.insert(QStringLiteral("demo-invite"), QStringLiteral("2006"));
}

// The two seeded accounts start with a profile and friends of their own; a
// registered one with its login alone.
AccountUsers &accountFor(UsersState &state, const demo_sessions::DemoCaller &caller)
{
    // Seeding happens once per account. Later requests return here, so friends removed or settings
    // changed since then are not reset.
    if (const auto found = state.accounts.find(caller.userId); found != state.accounts.end())
        return *found;
    AccountUsers account;
    QString realName, status;
    // Two weeks back, 1,209,600,000 ms; the LL makes the product 64 bits wide.
    const qint64 added = QDateTime::currentMSecsSinceEpoch() - 14LL * 24 * 3600 * 1000;
    if (caller.userId == QLatin1String("1001")) {
        realName = QStringLiteral("Demo Player");
        status = QStringLiteral("Exploring the demo worlds");
        for (const char *id : {"2001", "2002", "2003"})
            account.relations.insert(QLatin1String(id), Relation{QStringLiteral("friends"), 0, added});
        account.relations.insert(QStringLiteral("2004"), Relation{QStringLiteral("incoming"), 501, 0});
        account.relations.insert(QStringLiteral("2005"), Relation{QStringLiteral("outgoing"), 502, 0});
    } else if (caller.userId == QLatin1String("1002")) {
        realName = QStringLiteral("Pat Walker");
        status = QStringLiteral("New around here");
        account.relations.insert(QStringLiteral("2002"), Relation{QStringLiteral("friends"), 0, added});
        // Takes its number from the shared counter: 503 if no other request has used it yet,
        // otherwise the next one free.
        account.relations.insert(QStringLiteral("2007"),
                                 Relation{QStringLiteral("incoming"), state.nextRequestId++, 0});
    }
    // All seven keys that settingsChangeRoute can write are present from the start, so replies
    // have the same fields before and after the first change.
    account.settings = Json{{"login", text(caller.login)},
                            {"status", text(status)},
                            {"realName", text(realName)},
                            {"gender", 0},
                            {"birthDay", 0},
                            {"birthMonth", 0},
                            {"birthYear", 0}};
    // From here on others can find the account by search and send it requests. It runs once per
    // account, because the lookup at the top returns early for a known one.
    state.players.append(Player{caller.userId, caller.login, realName, status, QStringLiteral("ONLINE"), {}, {}});
    return *state.accounts.insert(caller.userId, std::move(account));
}

// The caller of a signed-in route: the user id and access token of a query,
// a multipart form or a JSON body, as a live session.
std::optional<demo_sessions::DemoCaller> usersCaller(const FakeRequest &request)
{
    // The credentials are looked for where each kind of request carries them, so handlers need not
    // know the difference.
    if (request.method == "GET")
        return demo_sessions::callerFor(request.queryValue(QStringLiteral("userId")),
                                        request.queryValue(QStringLiteral("accessToken")));
    if (request.header("content-type").startsWith("multipart/"))
        return demo_sessions::callerFor(QString::fromUtf8(multipartField(request, "userId")),
                                        QString::fromUtf8(multipartField(request, "accessToken")));
    // The last argument turns exceptions off: a body that does not parse yields a discarded value,
    // which is no object and so counts as no caller.
    const Json body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    if (!body.is_object())
        return std::nullopt;
    return demo_sessions::callerFor(bodyText(body, "userId"), bodyText(body, "accessToken"));
}

using UsersHandler = FakeReply (*)(UsersState &, const QString &me, const FakeRequest &);

void registerUsers(testing::FakeBackend &backend, const DemoContext &context)
{
    // Shared by all the route handlers below, each holding a reference, so the state lives as long
    // as any of them does.
    auto state = std::make_shared<UsersState>();
    state->baseUrl = context.baseUrl;
    seed(*state);
    // Every signed-in route refuses a request without a live session like the service does.
    auto guarded = [state](UsersHandler handler) {
        // The order matters: the session is checked first, then the account is made if needed,
        // then the handler runs. Handlers use accounts[me] freely because the seeded entry is
        // there by then.
        return [state, handler](const FakeRequest &request) {
            const auto caller = usersCaller(request);
            if (!caller)
                return FakeReply::json(refusal(0));
            accountFor(*state, *caller);
            return handler(*state, caller->userId, request);
        };
    };
    backend.route("GET", "/settings/privacy", guarded([](UsersState &s, const QString &me, const FakeRequest &) {
                      Json reply = s.accounts[me].privacy;
                      reply["type"] = "success";
                      return FakeReply::json(reply);
                  }));
    backend.route("POST", "/settings/privacy/change",
                  guarded([](UsersState &s, const QString &me, const FakeRequest &r) {
                      return privacyChangeRoute(s.accounts[me], r.json());
                  }));
    backend.route("GET", "/settings/info", guarded([](UsersState &s, const QString &me, const FakeRequest &) {
                      const AccountUsers &mine = s.accounts[me];
                      Json reply = mine.settings;
                      reply["type"] = "success";
                      reply["avatar"] = imageJson(me, mine, QStringLiteral("avatar"));
                      reply["header"] = imageJson(me, mine, QStringLiteral("header"));
                      return FakeReply::json(reply);
                  }));
    backend.route("POST", "/settings/info/change", guarded([](UsersState &s, const QString &me, const FakeRequest &r) {
                      return settingsChangeRoute(s, me, r.json());
                  }));
    backend.route("GET", "/profile", guarded(profileRoute));
    backend.route("GET", "/friends", guarded([](UsersState &s, const QString &me, const FakeRequest &) {
                      return FakeReply::json(friendsReply(s, s.accounts[me]));
                  }));
    // Reuses the presence part of the friends reply, so both routes agree on who counts as a
    // friend.
    backend.route(
        "GET", "/presence/friends", guarded([](UsersState &s, const QString &me, const FakeRequest &) {
            return FakeReply::json(Json{{"type", "success"}, {"items", friendsReply(s, s.accounts[me])["presence"]}});
        }));
    backend.route("GET", "/friends/search", guarded(searchRoute));
    // One handler for all five; requestAction reads the action from the path of the request.
    for (const char *path : {"/friends/request/create", "/friends/request/accept", "/friends/request/decline",
                             "/friends/request/cancel", "/friends/delete"})
        backend.route("POST", path, guarded([](UsersState &s, const QString &me, const FakeRequest &r) {
                          return requestAction(s, me, QString::fromUtf8(r.path), r.json());
                      }));
    for (const char *path : {"/friends/invite/create", "/friends/invite/redeem"})
        backend.route("POST", path, guarded([](UsersState &s, const QString &me, const FakeRequest &r) {
                          return inviteRoute(s, me, QString::fromUtf8(r.path), r.json());
                      }));
    // Not guarded: the token alone is enough to see who sent the invitation. An unknown token
    // gives an empty id, which no player has.
    backend.route("GET", "/friends/invite/preview", [state](const FakeRequest &request) {
        const Player *player =
            findPlayer(*state, state->invites.value(request.queryValue(QStringLiteral("token")).trimmed()));
        if (!player)
            return FakeReply::json(Json{{"type", "error"}, {"message", "Invite link is not valid."}});
        return FakeReply::json(Json{{"type", "success"}, {"profile", playerProfile(*player)}});
    });
    backend.route("POST", "/avatar/upload", guarded([](UsersState &s, const QString &me, const FakeRequest &r) {
                      return uploadRoute(s.accounts[me], r, QStringLiteral("avatar"));
                  }));
    backend.route("POST", "/header/upload", guarded([](UsersState &s, const QString &me, const FakeRequest &r) {
                      return uploadRoute(s.accounts[me], r, QStringLiteral("header"));
                  }));
    // Not guarded either, so a plain image request without credentials can load the addresses from
    // imageJson.
    backend.routePrefix("GET", "/media/", [state](const FakeRequest &request) {
        // "/media/<user id>/<kind>-<revision>.jpg"; an older revision still gets the current picture.
        const QString rest = QString::fromUtf8(request.path.mid(7));
        const QString userId = rest.section(QLatin1Char('/'), 0, 0);
        // For "1001/avatar-2.jpg" the steps give "avatar-2.jpg", then "avatar-2", then "avatar",
        // the key the picture is stored under.
        const QString kind =
            rest.section(QLatin1Char('/'), 1).section(QLatin1Char('.'), 0, 0).section(QLatin1Char('-'), 0, 0);
        const auto account = state->accounts.constFind(userId);
        // Unlike the other refusals this one also sets the HTTP status, which an image loader
        // looks at where it would not read a JSON body.
        if (account == state->accounts.cend() || !account->images.contains(kind))
            return FakeReply::json(refusal(404), 404);
        return FakeReply::text(account->images.value(kind), 200, "image/jpeg");
    });
}

// Constructed during static initialisation with the module's name and its register function;
// nothing else in this file refers to registerUsers.
const DemoModuleRegistration registration("users", registerUsers);

} // namespace
} // namespace velmoro::demo
