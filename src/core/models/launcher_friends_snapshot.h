/*
 * Keeps the three lists of one friends reply together, each in the order given. Entries are stored
 * as they come, and their own relationship value is not compared with the list they are in.
 */
#pragma once

#include "core/models/launcher_friend.h"

#include <QList>

namespace velmoro {

// The friends reply: friends, requests to the player and requests it sent.
class LauncherFriendsSnapshot {
public:
    // The three parameters share one type, so the compiler cannot notice swapped arguments.
    LauncherFriendsSnapshot(QList<LauncherFriend> friends, QList<LauncherFriend> incoming,
                            QList<LauncherFriend> outgoing)
        : m_friends(std::move(friends))
        , m_incoming(std::move(incoming))
        , m_outgoing(std::move(outgoing))
    {}

    const QList<LauncherFriend> &friends() const { return m_friends; }
    const QList<LauncherFriend> &incoming() const { return m_incoming; }
    const QList<LauncherFriend> &outgoing() const { return m_outgoing; }

private:
    QList<LauncherFriend> m_friends;
    QList<LauncherFriend> m_incoming;
    QList<LauncherFriend> m_outgoing;
};

} // namespace velmoro
