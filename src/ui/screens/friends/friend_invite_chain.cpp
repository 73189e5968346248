/*
 * Carries an invitation token through preview, question and outcome as one coroutine. The host
 * widget can be destroyed during a wait, so it is held in a QPointer and tested again before it is
 * used. Exceptions from these steps meet in one failure path at the end.
 */
#include "ui/screens/friends/friend_invite_chain.h"

#include "core/state/session_controller.h"
#include "ui/screens/friends/friend_invite_dialog.h"
#include "ui/widgets/launcher_layer.h"

#include <optional>

namespace velmoro {

QCoro::Task<bool> askFriendRequest(QWidget *host, SessionController *session, LauncherFriendInvitePreview preview,
                                   NetworkImageCache *images)
{
    auto *dialog = new FriendRequestDialog(session->strings(), preview.invitingFriend(), images, host);
    auto asking = layer::openAndWait(dialog);
    // Any result other than Accepted counts as a refusal.
    const int answer = co_await asking;
    co_return answer == QDialog::Accepted;
}

// The token and hooks are taken by value so that they live in the coroutine's frame across the
// waits. The session is a plain pointer and must outlive the chain.
QCoro::Task<> runFriendInviteChain(QPointer<QWidget> host, SessionController *session, QString token,
                                   FriendInviteChainHooks hooks)
{
    if (!host || session->disposed())
        co_return;
    bool failed = false;
    try {
        auto previewing = session->friendsProfile().previewFriendInvite(token);
        const LauncherFriendInvitePreview preview = co_await previewing;
        if (!host)
            co_return; // the shell is gone: nothing more
        std::optional<bool> add;
        if (hooks.ask) {
            auto asking = hooks.ask(host.data(), preview);
            add = co_await asking;
        } else {
            auto asking = askFriendRequest(host.data(), session, preview, hooks.images);
            add = co_await asking;
        }
        if (!host)
            co_return;
        // Both branches above have set add by now, or an exception has skipped this line.
        if (*add) {
            // Redeeming reports its own outcome through the session's messages.
            auto redeeming = session->friendsProfile().redeemFriendInvite(token);
            co_await redeeming;
            if (host && hooks.openFriends)
                hooks.openFriends();
        } else {
            session->friendsProfile().clearPendingFriendInvite();
        }
    } catch (...) {
        // Only noted here; the cleanup below runs if the host still exists.
        failed = true;
    }
    if (!failed || !host)
        co_return;
    if (hooks.forgetToken)
        hooks.forgetToken();
    session->friendsProfile().clearPendingFriendInvite();
    if (hooks.showError)
        hooks.showError(session->strings().inviteInvalid());
}

} // namespace velmoro
