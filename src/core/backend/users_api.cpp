/*
 * Runs each users service call as a coroutine: build the query or body, send it, decode the reply,
 * judge its "type" field and hand the JSON to the users_json readers. Decoding settles only the
 * HTTP status and the JSON shape, so each operation must still apply one of the success checks
 * before it reads data. Which check applies depends on the endpoint, because error codes mean
 * different things for settings and uploads, and some replies are refused only on an explicit
 * error. Relative image paths are resolved with the CDN address that the object keeps.
 */
#include "core/backend/users_api.h"
#include "core/backend/user_credentials.h"

#include "core/backend/backend_config.h"
#include "core/backend/games_json_values.h"
#include "core/backend/multipart_form.h"
#include "core/utils/lenient_json.h"

namespace velmoro {

using games_json::asInt;
using games_json::asString;
using lenient::firstPresent;
using lenient::present;
using Json = nlohmann::ordered_json;

namespace {

// Turns the numeric "error" of a settings reply into display text. A code of 5, for example, gives
// the text about 3-15 characters in the login.
QString settingsError(const Json &reply)
{
    // The value -1 matches no case, so a reply without a readable code gets the general text.
    switch (asInt(present(reply, "error")).value_or(-1)) {
    case 0:
        return QStringLiteral("Session expired. Sign in again.");
    case 1:
        return QStringLiteral("Login is already used.");
    case 2:
        return QStringLiteral("Real name is too long.");
    case 3:
        return QStringLiteral("Birth date is invalid.");
    case 4:
        return QStringLiteral("Gender is invalid.");
    case 5:
        return QStringLiteral("Login must contain 3-15 letters, numbers, or underscores.");
    case 6:
        return QStringLiteral("Profile description is too long.");
    default:
        return QStringLiteral("Unable to save profile settings.");
    }
}

// Uploads have their own code table: code 1 is a taken login in the settings table but a size or
// format problem here. The two must stay separate.
QString uploadError(const Json &reply)
{
    switch (asInt(present(reply, "error")).value_or(-1)) {
    case 0:
        return QStringLiteral("Session expired. Sign in again.");
    case 1:
    case 14:
        return QStringLiteral("Image does not match size or format requirements.");
    case 2:
        return QStringLiteral("Selected file is not a valid image.");
    case 11:
        return QStringLiteral("You do not have permission to upload this image.");
    default:
        return QStringLiteral("Unable to upload image.");
    }
}

QString typeOf(const Json &reply)
{
    return asString(present(reply, "type")).value_or(QString());
}

// The comparison is exact and case-sensitive, and a reply without a type counts as not successful.
bool isUsersSuccess(const Json &reply)
{
    return typeOf(reply) == QLatin1String("success");
}

// Envelope A: anything but success fails with the service's own code or text.
void requireSuccess(const Json &reply)
{
    // "error" is looked up before "message", and the fixed text is used only when no readable text
    // comes out.
    if (!isUsersSuccess(reply))
        throw UsersApiException(asString(firstPresent(reply, {"error", "message"}))
                                    .value_or(QStringLiteral("Users service request failed.")));
}

// Envelope B: anything but success fails with the settings error table.
void requireSettingsSuccess(const Json &reply)
{
    if (!isUsersSuccess(reply))
        throw UsersApiException(settingsError(reply));
}

// Envelope C: only an explicit error fails.
void rejectSettingsError(const Json &reply)
{
    // A reply with no "type" at all passes, unlike in the two checks above. The endpoints using
    // this check may therefore answer with bare data, and the readers fill the gaps with defaults.
    if (typeOf(reply) == QLatin1String("error"))
        throw UsersApiException(settingsError(reply));
}

// Gives the caller a status text even when a successful reply names none.
QString statusOr(const Json &reply, const char *fallback)
{
    return asString(present(reply, "status")).value_or(QString::fromLatin1(fallback));
}

} // namespace

QUrl UsersApi::defaultBaseUri()
{
    // Built on the first call and reused afterwards. C++ makes this initialization thread-safe.
    static const QUrl address = LauncherBackendConfig::builtInAddress(builtin_hosts::users);
    return address;
}

QUrl UsersApi::defaultCdnBaseUri()
{
    static const QUrl address = LauncherBackendConfig::builtInAddress(builtin_hosts::userImages);
    return address;
}

UsersApi::UsersApi(QUrl baseUri, QUrl cdnBaseUri)
    : m_cdnBaseUri(std::move(cdnBaseUri))
    , m_http(std::move(baseUri), timeout)
{}

// Covers the HTTP status and JSON shape only. A well-formed refusal such as {"type":"error"} is
// returned normally, so the caller must check the type itself.
Json UsersApi::decodeResponse(const HttpReply &reply)
{
    JsonObjectReply accepted = acceptJsonObject(reply);
    switch (accepted.rejection) {
    case ReplyRejection::none:
        break;
    case ReplyRejection::badStatus:
        throw UsersApiException(QStringLiteral("Users service returned HTTP %1.").arg(accepted.status));
    case ReplyRejection::notJson:
        throw UsersApiException(accepted.parseError);
    case ReplyRejection::notObject:
        throw UsersApiException(QStringLiteral("Users service returned invalid JSON."));
    }
    // The explicit move is needed because a member of a local is not moved implicitly on return,
    // and the JSON tree would be copied.
    return std::move(accepted.object);
}

// Nothing around the sending is caught: a time-out or a socket, TLS or
// protocol failure reaches the caller as the helper's own TransportError.
QCoro::Task<Json> UsersApi::getJson(QString path, QueryItems query)
{
    // The path and query are taken by value, so they live in the coroutine frame. Reference
    // parameters could dangle once the caller's temporaries are gone.
    const HttpReply raw = co_await m_http.get(std::move(path), std::move(query));
    co_return decodeResponse(raw);
}

QCoro::Task<Json> UsersApi::postJson(QString path, Json body)
{
    const HttpReply raw = co_await m_http.postJson(std::move(path), std::move(body));
    co_return decodeResponse(raw);
}

QCoro::Task<LauncherPrivacySettings> UsersApi::fetchPrivacySettings(LauncherUser user)
{
    // The reply stays in a named local because the readers work on it after the check.
    const Json reply = co_await getJson(QStringLiteral("/settings/privacy"), userQuery(user));
    requireSettingsSuccess(reply);
    co_return users_json::privacySettingsFromJson(reply);
}

QCoro::Task<LauncherPrivacySettings> UsersApi::savePrivacySettings(LauncherPrivacySettings settings, LauncherUser user)
{
    // Starting from the user body puts the id and token first, since ordered_json keeps insertion
    // order.
    Json body = userBody(user);
    body["privateProfile"] = settings.privateProfile();
    body["messages"] = settings.messages().toStdString();
    body["gameInvites"] = settings.gameInvites().toStdString();
    body["groupInvites"] = settings.groupInvites().toStdString();
    body["friendRequests"] = settings.friendRequests().toStdString();
    body["presence"] = settings.presence().toStdString();
    const Json reply = co_await postJson(QStringLiteral("/settings/privacy/change"), std::move(body));
    requireSettingsSuccess(reply);
    // The result is read from the reply, not copied from the argument, so the caller sees what the
    // service reports. An audience that is missing from the reply reads as "everyone".
    co_return users_json::privacySettingsFromJson(reply);
}

QCoro::Task<LauncherProfileSettings> UsersApi::fetchSettingsInfo(LauncherUser user)
{
    const Json reply = co_await getJson(QStringLiteral("/settings/info"), userQuery(user));
    rejectSettingsError(reply);
    co_return users_json::settingsFromJson(reply, m_cdnBaseUri);
}

QCoro::Task<LauncherProfileSettings> UsersApi::saveSettingsInfo(LauncherProfileSettings settings, LauncherUser user)
{
    Json body = userBody(user);
    body["login"] = settings.login().toStdString();
    body["status"] = settings.status().toStdString();
    body["realName"] = settings.realName().toStdString();
    body["gender"] = settings.gender();
    body["birthDay"] = settings.birthDay();
    body["birthMonth"] = settings.birthMonth();
    body["birthYear"] = settings.birthYear();
    // This reply is only checked, never read as settings. On a refusal the exception leaves here
    // and the second request is not sent.
    requireSettingsSuccess(co_await postJson(QStringLiteral("/settings/info/change"), std::move(body)));
    // Reads the settings again to return the stored state, including the image addresses. If this
    // second request fails, the caller gets an exception although the change was already accepted.
    co_return co_await fetchSettingsInfo(user);
}

QCoro::Task<LauncherUserProfile> UsersApi::fetchProfile(QString profileUserId, LauncherUser user)
{
    // Two ids travel together: profileUserId names the player being viewed, while userId from the
    // user query names the one who is asking.
    QueryItems query{{QStringLiteral("profileUserId"), profileUserId}};
    query.append(userQuery(user));
    const Json reply = co_await getJson(QStringLiteral("/profile"), std::move(query));
    rejectSettingsError(reply);
    co_return users_json::profileFromJson(reply, m_cdnBaseUri);
}

QCoro::Task<LauncherFriendsSnapshot> UsersApi::fetchFriends(LauncherUser user)
{
    QueryItems query = userQuery(user);
    // The player's own id is sent a second time, as the profile whose friends are listed.
    query.append({QStringLiteral("profileId"), user.userId()});
    const Json reply = co_await getJson(QStringLiteral("/friends"), std::move(query));
    requireSuccess(reply);
    // The presence map is built first because all three lists below look their players up in it.
    const FriendPresenceMap presence = users_json::presenceFromPayload(present(reply, "presence"));
    using Relationship = LauncherFriendRelationship;
    // The relationship comes from the list an entry stands in, which overrides any state inside
    // the entry itself.
    co_return LauncherFriendsSnapshot(
        users_json::friendsFromEntries(present(reply, "list"), Relationship::friends, presence, m_cdnBaseUri),
        users_json::friendsFromEntries(present(reply, "requestsToMe"), Relationship::incoming, presence, m_cdnBaseUri),
        users_json::friendsFromEntries(present(reply, "requestsFromMe"), Relationship::outgoing, presence,
                                       m_cdnBaseUri));
}

QCoro::Task<UsersApi::FriendPresenceMap> UsersApi::fetchFriendPresence(LauncherUser user)
{
    const Json reply = co_await getJson(QStringLiteral("/presence/friends"), userQuery(user));
    requireSettingsSuccess(reply);
    // The map sits under "items" here, but under "presence" in the friends and search replies.
    co_return users_json::presenceFromPayload(present(reply, "items"));
}

QCoro::Task<QList<LauncherFriend>> UsersApi::searchPlayers(QString query, LauncherUser user)
{
    const QString text = query.trimmed();
    // QString::size counts UTF-16 units, so " a " has size 1 after trimming and is not sent, while
    // a single emoji outside the basic plane counts as 2 and is.
    if (text.size() < 2)
        co_return QList<LauncherFriend>();
    QueryItems items = userQuery(user);
    items.append({QStringLiteral("query"), text});
    const Json reply = co_await getJson(QStringLiteral("/friends/search"), std::move(items));
    requireSuccess(reply);
    const FriendPresenceMap presence = users_json::presenceFromPayload(present(reply, "presence"));
    // No fixed relationship is passed, because a search can find friends and strangers alike. Each
    // entry's own state decides.
    co_return users_json::friendsFromEntries(present(reply, "items"), std::nullopt, presence, m_cdnBaseUri);
}

QCoro::Task<QString> UsersApi::sendFriendRequest(QString targetUserId, LauncherUser user)
{
    Json body = userBody(user);
    body["toUserId"] = targetUserId.toStdString();
    const Json reply = co_await postJson(QStringLiteral("/friends/request/create"), std::move(body));
    requireSuccess(reply);
    // The service may name another status. "created" is reported only when a successful reply has
    // none.
    co_return statusOr(reply, "created");
}

QCoro::Task<void> UsersApi::acceptFriendRequest(qint64 requestId, LauncherUser user)
{
    // The request is identified by its number alone, so no player id is added to the body.
    Json body = userBody(user);
    body["requestId"] = requestId;
    requireSuccess(co_await postJson(QStringLiteral("/friends/request/accept"), std::move(body)));
}

QCoro::Task<void> UsersApi::declineFriendRequest(qint64 requestId, LauncherUser user)
{
    Json body = userBody(user);
    body["requestId"] = requestId;
    requireSuccess(co_await postJson(QStringLiteral("/friends/request/decline"), std::move(body)));
}

QCoro::Task<void> UsersApi::cancelFriendRequest(std::optional<qint64> requestId, QString targetUserId,
                                                LauncherUser user)
{
    Json body = userBody(user);
    // Without a known request number the key is left out altogether, not sent as null. The target
    // player's id goes along in both cases.
    if (requestId)
        body["requestId"] = *requestId;
    body["toUserId"] = targetUserId.toStdString();
    requireSuccess(co_await postJson(QStringLiteral("/friends/request/cancel"), std::move(body)));
}

QCoro::Task<void> UsersApi::removeFriend(QString friendUserId, LauncherUser user)
{
    Json body = userBody(user);
    // The key for the other player differs per endpoint: friendUserId here, toUserId for friend
    // requests.
    body["friendUserId"] = friendUserId.toStdString();
    requireSuccess(co_await postJson(QStringLiteral("/friends/delete"), std::move(body)));
}

QCoro::Task<LauncherFriendInvite> UsersApi::createFriendInvite(LauncherUser user)
{
    const Json reply = co_await postJson(QStringLiteral("/friends/invite/create"), userBody(user));
    requireSuccess(reply);
    const auto token = asString(present(reply, "token"));
    // Strict mode rejects malformed text where the default tolerant mode would try to repair it. A
    // missing url becomes an empty QUrl, which is invalid.
    const QUrl url(asString(present(reply, "url")).value_or(QString()), QUrl::StrictMode);
    // A relative link such as "invite/abc" is a valid QUrl, so the scheme is tested separately to
    // insist on an absolute one. The token must be present too, although only the link is
    // returned.
    if (!token || !url.isValid() || url.scheme().isEmpty())
        throw UsersApiException(QStringLiteral("Users service returned invalid invite."));
    co_return LauncherFriendInvite(url);
}

QCoro::Task<LauncherFriendInvitePreview> UsersApi::previewFriendInvite(QString token)
{
    // The preview carries the invite token alone and no user id or access token, so it needs no
    // signed-in player.
    QueryItems query;
    query.append({QString::fromLatin1("token"), token});
    const Json reply = co_await getJson(QString::fromLatin1("/friends/invite/preview"), std::move(query));
    requireSuccess(reply);
    // With no fallback id and an empty presence map, the inviter is known only from the reply. A
    // profile without an id yields nothing and ends in the exception below.
    auto inviter =
        users_json::friendFromRelation(present(reply, "profile"), std::nullopt, std::nullopt, {}, m_cdnBaseUri);
    if (!inviter)
        throw UsersApiException(QStringLiteral("Friend invite profile is unavailable."));
    co_return LauncherFriendInvitePreview(std::move(*inviter));
}

QCoro::Task<QString> UsersApi::redeemFriendInvite(QString token, LauncherUser user)
{
    Json body = userBody(user);
    // Unlike the preview, redeeming acts for a player, so the token joins the user's id and access
    // token.
    body["token"] = token.toStdString();
    const Json reply = co_await postJson(QStringLiteral("/friends/invite/redeem"), std::move(body));
    requireSuccess(reply);
    co_return statusOr(reply, "created");
}

QCoro::Task<void> UsersApi::uploadProfileImageBytes(QByteArray jpegBytes, ProfileImageTarget target, LauncherUser user)
{
    // This one flag picks both the file name in the form and the upload path, which keeps the two
    // in step.
    const bool avatar = target == ProfileImageTarget::avatar;
    const MultipartForm form =
        jpegUploadForm({{QStringLiteral("userId"), user.userId()}, {QStringLiteral("accessToken"), user.accessToken()}},
                       avatar ? QStringLiteral("avatar.jpg") : QStringLiteral("header.jpg"), jpegBytes);
    // Built before the await: temporaries of a conditional inside a co_await trip the compiler.
    const QString path = avatar ? QStringLiteral("/avatar/upload") : QStringLiteral("/header/upload");
    const HttpReply raw = co_await m_http.postBytes(path, form.body, form.contentType);
    // Decoding comes first, so an HTTP error or invalid JSON is reported as such and never reaches
    // the upload error table.
    const Json reply = decodeResponse(raw);
    if (!isUsersSuccess(reply))
        throw UsersApiException(uploadError(reply));
}

} // namespace velmoro
