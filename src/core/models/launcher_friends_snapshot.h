#pragma once

#include "core/models/launcher_friend.h"

#include <QList>

namespace velmoro {

// The friends reply: friends, requests to the player and requests it sent.
class LauncherFriendsSnapshot {
public:
    LauncherFriendsSnapshot(QList<LauncherFriend> friends, QList<LauncherFriend> incoming,
                            QList<LauncherFriend> outgoing)
        : friends_(std::move(friends))
        , incoming_(std::move(incoming))
        , outgoing_(std::move(outgoing))
    {}

    const QList<LauncherFriend> &friends() const { return friends_; }
    const QList<LauncherFriend> &incoming() const { return incoming_; }
    const QList<LauncherFriend> &outgoing() const { return outgoing_; }

private:
    QList<LauncherFriend> friends_;
    QList<LauncherFriend> incoming_;
    QList<LauncherFriend> outgoing_;
};

} // namespace velmoro
