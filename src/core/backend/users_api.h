#pragma once
// Client of the users service: privacy and profile settings, profiles,
// friends with presence, friend requests, invitation links and image uploads.
//
// Status, JSON and refusal failures become UsersApiException; transport
// failures (time-out, socket, TLS, protocol) pass through unchanged as the
// request helper's TransportError.

#include "core/backend/profile_image_target.h"
#include "core/backend/users_json_readers.h"
#include "core/models/launcher_friend.h"
#include "core/models/launcher_friend_invite.h"
#include "core/models/launcher_friend_invite_preview.h"
#include "core/models/launcher_friends_snapshot.h"
#include "core/models/launcher_privacy_settings.h"
#include "core/models/launcher_profile_settings.h"
#include "core/models/launcher_user.h"
#include "core/models/launcher_user_profile.h"
#include "core/net/json_request.h"
#include "core/utils/velmoro_error.h"

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace velmoro {

class UsersApiException : public VelmoroError {
public:
    explicit UsersApiException(const QString &message)
        : VelmoroError(message)
    {}
};

class UsersApi {
public:
    using Json = nlohmann::ordered_json;
    using FriendPresenceMap = users_json::FriendPresenceMap;
    static constexpr std::chrono::milliseconds timeout{12000};

    static QUrl defaultBaseUri();
    // Relative image paths of the replies resolve against this address.
    static QUrl defaultCdnBaseUri();

    explicit UsersApi(QUrl baseUri = defaultBaseUri(), QUrl cdnBaseUri = defaultCdnBaseUri());

    const QUrl &baseUri() const { return m_http.baseUrl(); }
    const QUrl &cdnBaseUri() const { return m_cdnBaseUri; }

    QCoro::Task<LauncherPrivacySettings> fetchPrivacySettings(LauncherUser user);
    QCoro::Task<LauncherPrivacySettings> savePrivacySettings(LauncherPrivacySettings settings, LauncherUser user);
    QCoro::Task<LauncherProfileSettings> fetchSettingsInfo(LauncherUser user);
    QCoro::Task<LauncherProfileSettings> saveSettingsInfo(LauncherProfileSettings settings, LauncherUser user);
    QCoro::Task<LauncherUserProfile> fetchProfile(QString profileUserId, LauncherUser user);
    QCoro::Task<LauncherFriendsSnapshot> fetchFriends(LauncherUser user);
    QCoro::Task<FriendPresenceMap> fetchFriendPresence(LauncherUser user);
    // Fewer than 2 characters after trimming: an empty list, nothing sent.
    QCoro::Task<QList<LauncherFriend>> searchPlayers(QString query, LauncherUser user);
    QCoro::Task<QString> sendFriendRequest(QString targetUserId, LauncherUser user);
    QCoro::Task<void> acceptFriendRequest(qint64 requestId, LauncherUser user);
    QCoro::Task<void> declineFriendRequest(qint64 requestId, LauncherUser user);
    QCoro::Task<void> cancelFriendRequest(std::optional<qint64> requestId, QString targetUserId, LauncherUser user);
    QCoro::Task<void> removeFriend(QString friendUserId, LauncherUser user);
    QCoro::Task<LauncherFriendInvite> createFriendInvite(LauncherUser user);
    QCoro::Task<LauncherFriendInvitePreview> previewFriendInvite(QString token);
    QCoro::Task<QString> redeemFriendInvite(QString token, LauncherUser user);
    QCoro::Task<void> uploadProfileImageBytes(QByteArray jpegBytes, ProfileImageTarget target, LauncherUser user);

private:
    QCoro::Task<Json> getJson(QString path, QueryItems query);
    QCoro::Task<Json> postJson(QString path, Json body);
    static Json decodeResponse(const HttpReply &reply);

    QUrl m_cdnBaseUri;
    JsonRequestClient m_http;
};

} // namespace velmoro
