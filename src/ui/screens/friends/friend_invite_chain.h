#pragma once
// The shell's answer to a friend-invitation link: preview who sent it, ask
// the player, and redeem it or drop it. Every step after a wait first checks
// that the shell is still shown.

#include "core/models/launcher_friend_invite_preview.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QWidget>

#include <functional>

namespace velmoro {

class NetworkImageCache;
class SessionController;

struct FriendInviteChainHooks {
    // Opens the friends section after an accepted invitation.
    std::function<void()> openFriends;
    // A red snack bar on the shell.
    std::function<void(const QString &)> showError;
    // Forgets the shell's memory of the token, so that it can be offered again.
    std::function<void()> forgetToken;
    NetworkImageCache *images = nullptr;
    // Asks the player; true to add. Defaults to the friend-request dialog over `host`.
    std::function<QCoro::Task<bool>(QWidget *host, LauncherFriendInvitePreview preview)> ask;
};

// The default question: the friend-request dialog, awaited.
QCoro::Task<bool> askFriendRequest(QWidget *host, SessionController *session, LauncherFriendInvitePreview preview,
                                   NetworkImageCache *images);

QCoro::Task<> runFriendInviteChain(QPointer<QWidget> host, SessionController *session, QString token,
                                   FriendInviteChainHooks hooks);

} // namespace velmoro
