/*
 * Turns users service replies into the launcher's models without throwing on absent fields itself:
 * what cannot be read becomes a default, an empty optional or a skipped entry. Image values pass
 * through a placeholder filter before their addresses are resolved against the image base. Friend
 * lists are built entry by entry from objects whose keys can stand in for a missing user id.
 * Presence has to be read into a map beforehand, since each friend is matched to it by user id.
 */
#include "core/backend/users_json_readers.h"

#include "core/backend/games_json_values.h"
#include "core/utils/lenient_json.h"

namespace velmoro::users_json {

using games_json::asBool;
using games_json::asInt;
using games_json::asString;
using lenient::firstPresent;
using lenient::present;

namespace {

// The fallback applies when asString finds no text under the key, so callers never handle an empty
// optional.
QString textOr(const Json &object, const char *key, const QString &fallback = {})
{
    return asString(present(object, key)).value_or(fallback);
}

std::optional<qint64> wholeNumber(const Json *value)
{
    return lenient::readWholeNumberOrRounded(value);
}

// Recognizes image addresses that were built from a null value. The query is cut off first, so
// "/img/NULL?v=3" is tested as "/img/null" and matches, while "/img/nullable.png" does not.
bool isPlaceholder(const QString &text)
{
    const QString path = text.section(QLatin1Char('?'), 0, 0).toLower();
    return path == QLatin1String("null") || path.endsWith(QLatin1String("/null"))
           || path.contains(QLatin1String("thumbnailnull.")) || path.contains(QLatin1String("originalnull."));
}

// Narrows the reply to three known audiences, ignoring case. "Friends" becomes "friends", and a
// missing or unknown value becomes "everyone".
QString audience(const Json &reply, const char *key)
{
    const QString text = asString(present(reply, key)).value_or(QString()).toLower();
    if (text == QLatin1String("friends") || text == QLatin1String("nobody"))
        return text;
    return QStringLiteral("everyone");
}

} // namespace

std::optional<QString> absoluteUrl(const Json *value, const QUrl &imageBase)
{
    const auto text = asString(value);
    // Placeholders must be dropped before resolving. Joined to the image base, they would look
    // like real image addresses.
    if (!text || isPlaceholder(*text))
        return std::nullopt;
    return games_json::absoluteUrl(value, imageBase);
}

std::optional<LauncherUserImage> imageFromJson(const Json *value, const QUrl &imageBase)
{
    // An image arrives in two forms: an object with separate original and thumbnail addresses, or
    // one plain address.
    if (value && value->is_object()) {
        auto original = absoluteUrl(firstPresent(*value, {"originalUrl", "original"}), imageBase);
        auto thumbnail = absoluteUrl(firstPresent(*value, {"thumbnailUrl", "thumbnail"}), imageBase);
        // One usable address is enough for an image. Only when both are missing or placeholders is
        // there none.
        if (!original && !thumbnail)
            return std::nullopt;
        return LauncherUserImage(std::move(original), std::move(thumbnail));
    }
    // A plain address counts as the original and leaves the thumbnail unset.
    if (auto original = absoluteUrl(value, imageBase))
        return LauncherUserImage(std::move(original), std::nullopt);
    return std::nullopt;
}

LauncherPrivacySettings privacySettingsFromJson(const Json &reply)
{
    LauncherPrivacySettings::Fields fields;
    // A reply without this flag is read as a public profile.
    fields.privateProfile = asBool(present(reply, "privateProfile")).value_or(false);
    fields.messages = audience(reply, "messages");
    fields.gameInvites = audience(reply, "gameInvites");
    fields.groupInvites = audience(reply, "groupInvites");
    fields.friendRequests = audience(reply, "friendRequests");
    fields.presence = audience(reply, "presence");
    return LauncherPrivacySettings(std::move(fields));
}

LauncherProfileSettings settingsFromJson(const Json &reply, const QUrl &imageBase)
{
    LauncherProfileSettings::Fields fields;
    fields.login = textOr(reply, "login");
    fields.status = textOr(reply, "status");
    fields.realName = textOr(reply, "realName");
    // Gender and the birth date parts become 0 when absent, so 0 here can also mean that the reply
    // gave no value.
    fields.gender = asInt(present(reply, "gender")).value_or(0);
    fields.birthDay = asInt(present(reply, "birthDay")).value_or(0);
    fields.birthMonth = asInt(present(reply, "birthMonth")).value_or(0);
    fields.birthYear = asInt(present(reply, "birthYear")).value_or(0);
    fields.avatar = imageFromJson(present(reply, "avatar"), imageBase);
    fields.header = imageFromJson(present(reply, "header"), imageBase);
    return LauncherProfileSettings(std::move(fields));
}

namespace {

// A friend listed on a profile page: ids fall back to the entry's key.
LauncherFriend profileFriend(const QString &key, const Json &entry, const QUrl &imageBase)
{
    LauncherFriend::Fields fields;
    const auto id = asString(firstPresent(entry, {"userId", "id"}));
    // The key is trimmed only when it serves as the fallback. An id found in the entry is used as
    // asString returns it.
    fields.userId = id.value_or(key.trimmed());
    fields.login = asString(present(entry, "login")).value_or(key.trimmed());
    fields.avatar = imageFromJson(present(entry, "avatar"), imageBase);
    return LauncherFriend(std::move(fields));
}

} // namespace

LauncherUserProfile profileFromJson(const Json &reply, const QUrl &imageBase)
{
    LauncherUserProfile::Fields fields;
    fields.userId = asString(firstPresent(reply, {"userId", "id"})).value_or(QString());
    fields.login = textOr(reply, "login");
    fields.realName = textOr(reply, "realName");
    fields.status = textOr(reply, "status");
    fields.avatar = imageFromJson(present(reply, "avatar"), imageBase);
    fields.header = imageFromJson(present(reply, "header"), imageBase);
    // Friends come as an object keyed per player, and entries that are not objects are skipped.
    // ordered_json keeps them in the reply's order.
    if (const Json *friends = lenient::readObject(present(reply, "friends"))) {
        for (const auto &[key, entry] : friends->items()) {
            if (entry.is_object())
                fields.friends.append(profileFriend(QString::fromStdString(key), entry, imageBase));
        }
    }
    // Without an "auth" object these four fields keep the defaults of the Fields struct.
    if (const Json *auth = lenient::readObject(present(reply, "auth"))) {
        fields.isMyAccount = asBool(present(*auth, "isMyAccount")).value_or(false);
        fields.friendsStatus = wholeNumber(present(*auth, "friendsStatus"));
        fields.addedDate = wholeNumber(present(*auth, "addedDate"));
        fields.requestId = wholeNumber(present(*auth, "requestId"));
    }
    return LauncherUserProfile(std::move(fields));
}

LauncherFriendRelationship relationshipFromString(const std::optional<QString> &text)
{
    // Absent text becomes empty and falls through to none, as does an unknown name. " Incoming "
    // still matches after trimming and lower-casing.
    const QString name = text.value_or(QString()).trimmed().toLower();
    if (name == QLatin1String("friends"))
        return LauncherFriendRelationship::friends;
    if (name == QLatin1String("incoming"))
        return LauncherFriendRelationship::incoming;
    if (name == QLatin1String("outgoing"))
        return LauncherFriendRelationship::outgoing;
    if (name == QLatin1String("self"))
        return LauncherFriendRelationship::self;
    return LauncherFriendRelationship::none;
}

FriendPresenceMap presenceFromPayload(const Json *value)
{
    FriendPresenceMap map;
    if (!value || !value->is_object())
        return map;
    for (const auto &[key, entry] : value->items()) {
        if (!entry.is_object())
            continue;
        LauncherFriendPresence::Fields fields;
        // The entry's own userId wins over its key: {"7":{"userId":"9"}} is stored under "9", and
        // {"7":{}} under "7" with state OFFLINE.
        const QString userId = textOr(entry, "userId", QString::fromStdString(key));
        fields.state = textOr(entry, "state", QStringLiteral("OFFLINE"));
        fields.gameId = textOr(entry, "gameId");
        fields.mapName = asString(present(entry, "mapName"));
        fields.joinedAt = games_json::dateFromMillis(present(entry, "joinedAt"));
        fields.lastSeenAt = games_json::dateFromMillis(present(entry, "lastSeenAt"));
        // If two entries name the same user, the later one replaces the earlier.
        map.insert_or_assign(userId, LauncherFriendPresence(std::move(fields)));
    }
    return map;
}

// Builds one friend from a list entry, or returns nothing when no user id can be found. A
// relationship given by the caller takes precedence over the state in the entry.
std::optional<LauncherFriend> friendFromRelation(const Json *value, const std::optional<QString> &fallbackId,
                                                 std::optional<LauncherFriendRelationship> relationship,
                                                 const FriendPresenceMap &presence, const QUrl &imageBase)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const Json *profileObject = lenient::readObject(present(*value, "profile"));
    // The player's data may be nested under "profile" or lie directly in the entry. The reference
    // serves both shapes without a copy.
    const Json &profile = profileObject ? *profileObject : *value;
    const QString userId = asString(firstPresent(profile, {"userId", "id"})).value_or(fallbackId.value_or(QString()));
    // A friend without an id could be neither matched to presence nor addressed in later requests.
    // A blank id counts as missing.
    if (userId.trimmed().isEmpty())
        return std::nullopt;
    const Json *relation = lenient::readObject(present(*value, "relationship"));

    LauncherFriend::Fields fields;
    fields.userId = userId;
    fields.relationship = relationship
                              ? *relationship
                              : relationshipFromString(relation ? asString(present(*relation, "state")) : std::nullopt);
    fields.login = textOr(profile, "login", QStringLiteral("User ") + userId);
    fields.realName = textOr(profile, "realName");
    fields.status = textOr(profile, "status");
    fields.avatar = imageFromJson(present(profile, "avatar"), imageBase);
    // The lookup uses the id exactly as read, so it must equal the map's key. A player not in the
    // map keeps the default presence.
    if (const auto it = presence.find(userId); it != presence.end())
        fields.presence = it->second;
    // A named empty object lets the reference below bind to either side of the conditional, and
    // lookups in it simply find nothing.
    const Json empty = Json::object();
    const Json &relationObject = relation ? *relation : empty;
    // The entry's own number goes before the nested one: with requestId 5 in the entry and 8 under
    // "relationship", the result is 5. The added date below follows the same order.
    fields.requestId =
        wholeNumber(present(*value, "requestId") ? present(*value, "requestId") : present(relationObject, "requestId"));
    fields.addedDate =
        wholeNumber(present(*value, "addedDate") ? present(*value, "addedDate") : present(relationObject, "addedDate"));
    return LauncherFriend(std::move(fields));
}

QList<LauncherFriend> friendsFromEntries(const Json *value, std::optional<LauncherFriendRelationship> relationship,
                                         const FriendPresenceMap &presence, const QUrl &imageBase)
{
    QList<LauncherFriend> friends;
    if (!value || !value->is_object())
        return friends;
    for (const auto &[key, entry] : value->items()) {
        // The key serves as the fallback id, so {"42":{"login":"Kim"}} gives user 42. Entries
        // without a usable id are left out of the list.
        if (auto found = friendFromRelation(&entry, QString::fromStdString(key), relationship, presence, imageBase))
            friends.append(std::move(*found));
    }
    return friends;
}

} // namespace velmoro::users_json
