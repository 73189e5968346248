#pragma once

#include "core/models/launcher_friend.h"

namespace velmoro {

// What an invitation token leads to: the inviting user.
class LauncherFriendInvitePreview {
public:
    explicit LauncherFriendInvitePreview(LauncherFriend inviter)
        : friend_(std::move(inviter))
    {}
    const LauncherFriend &invitingFriend() const { return friend_; }

private:
    LauncherFriend friend_;
};

} // namespace velmoro
