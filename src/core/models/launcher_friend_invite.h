#pragma once

#include <QUrl>

namespace velmoro {

// A created friend-invitation link (absolute).
class LauncherFriendInvite {
public:
    explicit LauncherFriendInvite(QUrl uri)
        : m_uri(std::move(uri))
    {}
    const QUrl &uri() const { return m_uri; }

private:
    QUrl m_uri;
};

} // namespace velmoro
