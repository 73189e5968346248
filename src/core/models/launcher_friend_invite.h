#pragma once

#include <QUrl>

namespace velmoro {

// A created friend-invitation link (absolute).
class LauncherFriendInvite {
public:
    explicit LauncherFriendInvite(QUrl uri)
        : uri_(std::move(uri))
    {}
    const QUrl &uri() const { return uri_; }

private:
    QUrl uri_;
};

} // namespace velmoro
