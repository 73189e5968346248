#pragma once

#include "core/models/launcher_friend.h"

namespace velmoro {

// What an invitation token leads to: the inviting user.
class LauncherFriendInvitePreview {
public:
    explicit LauncherFriendInvitePreview(LauncherFriend inviter)
        : m_friend(std::move(inviter))
    {}
    const LauncherFriend &invitingFriend() const { return m_friend; }

private:
    LauncherFriend m_friend;
};

} // namespace velmoro
