#pragma once
// The signed-in player's profile and friends: the profile with its settings
// and privacy, the e-mail binding, the password, the friends list with its
// requests, the player search and the friend invitations. The session owns it
// (`session.friendsProfile()`) and forwards its `changed()`.
//
// Split by part:
//   friends_profile_controller.cpp  profile, settings, images, e-mail, password
//   friends_profile_friends.cpp     friends, requests, search, invitations
//
// Every load remembers whom it began for and stores nothing once that player
// is gone: a late answer must never land in the state of a signed-out session
// or of the next player. Operations report failures through the session's
// one-shot messages unless their comment says they throw.

#include "core/backend/profile_image_target.h"
#include "core/models/launcher_email_binding.h"
#include "core/models/launcher_friend.h"
#include "core/models/launcher_friend_invite.h"
#include "core/models/launcher_friend_invite_preview.h"
#include "core/models/launcher_friends_snapshot.h"
#include "core/models/launcher_privacy_settings.h"
#include "core/models/launcher_profile_settings.h"
#include "core/models/launcher_user_profile.h"
#include "core/state/generation.h"
#include "core/state/session_feature.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace velmoro {

class BackendClients;

class FriendsProfileController : public SessionFeature {
    Q_OBJECT
public:
    // `clients` must outlive it; `startWalletLoad` starts the wallet balance
    // load that a profile refresh brings along.
    FriendsProfileController(SessionController &session, BackendClients &clients,
                             std::function<void()> startWalletLoad);
    ~FriendsProfileController() override;

    // ---- fields -------------------------------------------------------------
    const LauncherUserProfilePtr &profile() const { return m_profile; }
    const std::optional<LauncherProfileSettings> &profileSettings() const { return m_profileSettings; }
    const std::optional<LauncherPrivacySettings> &privacySettings() const { return m_privacySettings; }
    const std::optional<LauncherEmailBinding> &emailBinding() const { return m_emailBinding; }
    const LauncherFriendsSnapshot &friends() const { return m_friends; }
    const std::optional<LauncherFriendInvite> &friendInvite() const { return m_friendInvite; }
    bool friendsLoading() const { return m_friendsLoading; }
    const std::optional<QString> &friendsError() const { return m_friendsError; }
    quint64 friendsGeneration() const { return m_friendsGeneration.value(); }
    const std::optional<QString> &pendingFriendInviteToken() const { return m_pendingFriendInviteToken; }
    int incomingFriendRequests() const;

    // ---- profile, e-mail, password --------------------------------------------
    QCoro::Task<> refreshUserProfile();
    QCoro::Task<bool> updateProfileSettings(LauncherProfileSettings settings);
    QCoro::Task<bool> updatePrivacySettings(LauncherPrivacySettings settings);
    QCoro::Task<bool> uploadProfileImageBytes(QByteArray jpegBytes, ProfileImageTarget target);
    QCoro::Task<> refreshEmailBinding();
    QCoro::Task<bool> sendEmailBinding(QString email);
    QCoro::Task<bool> changePassword(QString newPassword, QString currentPassword);

    // ---- friends and invitations ----------------------------------------------
    QCoro::Task<> refreshFriends(bool silent = false);
    QCoro::Task<bool> acceptFriendRequest(LauncherFriend request);
    QCoro::Task<bool> declineFriendRequest(LauncherFriend request);
    QCoro::Task<bool> cancelFriendRequest(LauncherFriend request);
    QCoro::Task<bool> removeFriend(QString userId);
    QCoro::Task<bool> sendFriendRequest(QString userId);
    QCoro::Task<QList<LauncherFriend>> searchPlayers(QString query);
    // Throw on error (StateError when signed out).
    QCoro::Task<LauncherFriendInvite> createFriendInvite();
    QCoro::Task<LauncherFriendInvitePreview> previewFriendInvite(QString token);
    QCoro::Task<LauncherUserProfile> fetchUserProfile(QString userId);
    QCoro::Task<bool> redeemFriendInvite(QString token);
    void queueFriendInvite(const QString &token);
    void clearPendingFriendInvite();

protected:
    void clearSignedInState() override;

private:
    // The session's sign-in loads.
    friend class SessionController;

    // friends_profile_controller.cpp
    QCoro::Task<> loadUserProfile();
    // The steps of the profile load; a step that answers false has ended it.
    QCoro::Task<bool> readProfileAndSettings(const SignedInCall &call);
    QCoro::Task<bool> readPrivacySettings(const SignedInCall &call);
    // The signed-in record takes the profile's name and login.
    void takeNamesFromProfile();
    QCoro::Task<> loadEmailBinding();
    // The shared ending of a profile or account call: the failure's text (if any), busy off;
    // answers whether it succeeded.
    bool finishProfileCall(const std::exception_ptr &failure);

    // friends_profile_friends.cpp
    // The profile's friends take their presence (a step of the profile load).
    QCoro::Task<> readFriendPresence(const SignedInCall &call);
    QCoro::Task<> loadFriends(bool showLoader = false);
    // Runs `action` for the player signed in now; on success shows `successText` and reloads the friends.
    QCoro::Task<bool> runFriendAction(std::function<QCoro::Task<>(const LauncherUser &)> action, QString successText);
    // A friend action that went through: its text shown, the friends loaded again, listeners told.
    QCoro::Task<bool> finishFriendAction(const SignedInCall &call, QString successText);
    // Accept and decline: nothing is sent for a request without an id.
    QCoro::Task<bool> runFriendRequestAction(std::optional<qint64> requestId,
                                             std::function<QCoro::Task<>(qint64, const LauncherUser &)> send,
                                             QString successText);

    BackendClients &m_clients;
    const std::function<void()> m_startWalletLoad;

    LauncherUserProfilePtr m_profile;
    std::optional<LauncherProfileSettings> m_profileSettings;
    std::optional<LauncherPrivacySettings> m_privacySettings;
    std::optional<LauncherEmailBinding> m_emailBinding;
    LauncherFriendsSnapshot m_friends{{}, {}, {}};
    std::optional<LauncherFriendInvite> m_friendInvite;
    bool m_friendsLoading = false;
    std::optional<QString> m_friendsError;
    Generation m_friendsGeneration;
    std::optional<QString> m_pendingFriendInviteToken;
};

} // namespace velmoro
