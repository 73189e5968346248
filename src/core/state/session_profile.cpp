#include "core/state/session_controller.h"
#include "core/state/state_error.h"

#include <coroutine>

namespace velmoro {

QCoro::Task<> SessionController::refreshUserProfile() { co_return; }
QCoro::Task<bool> SessionController::updateProfileSettings(LauncherProfileSettings) { co_return false; }
QCoro::Task<bool> SessionController::updatePrivacySettings(LauncherPrivacySettings) { co_return false; }
QCoro::Task<bool> SessionController::uploadProfileImageBytes(QByteArray, ProfileImageTarget) { co_return false; }
QCoro::Task<> SessionController::refreshEmailBinding() { co_return; }
QCoro::Task<bool> SessionController::sendEmailBinding(QString) { co_return false; }
QCoro::Task<bool> SessionController::changePassword(QString, QString) { co_return false; }
QCoro::Task<> SessionController::refreshFriends(bool) { co_return; }
QCoro::Task<bool> SessionController::acceptFriendRequest(LauncherFriend) { co_return false; }
QCoro::Task<bool> SessionController::declineFriendRequest(LauncherFriend) { co_return false; }
QCoro::Task<bool> SessionController::cancelFriendRequest(LauncherFriend) { co_return false; }
QCoro::Task<bool> SessionController::removeFriend(QString) { co_return false; }
QCoro::Task<bool> SessionController::sendFriendRequest(QString) { co_return false; }
QCoro::Task<QList<LauncherFriend>> SessionController::searchPlayers(QString) { co_return {}; }
QCoro::Task<LauncherFriendInvite> SessionController::createFriendInvite() { co_return LauncherFriendInvite(QUrl()); }
QCoro::Task<LauncherFriendInvitePreview> SessionController::previewFriendInvite(QString) { co_await std::suspend_never{}; throw StateError(QString()); }
QCoro::Task<LauncherUserProfile> SessionController::fetchUserProfile(QString) { co_await std::suspend_never{}; throw StateError(QString()); }
QCoro::Task<bool> SessionController::redeemFriendInvite(QString) { co_return false; }
void SessionController::queueFriendInvite(const QString &) {}
void SessionController::clearPendingFriendInvite() {}
int SessionController::incomingFriendRequests() const { return 0; }
QCoro::Task<> SessionController::loadUserProfile() { co_return; }
QCoro::Task<> SessionController::loadEmailBinding() { co_return; }
QCoro::Task<> SessionController::loadFriends(bool) { co_return; }
QCoro::Task<bool> SessionController::runFriendAction(std::function<QCoro::Task<>()>, QString) { co_return false; }

} // namespace velmoro
