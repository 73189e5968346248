#pragma once
// The link to a host that embeds the launcher and keeps its own copy of the
// player's authorization. The desktop launcher runs on its own, so there is
// nothing to tell: every call completes at once.

#include <QCoro/QCoroTask>

namespace velmoro {

class EmbeddedHostBridge {
public:
    // The one bridge of the process, made on first use.
    static EmbeddedHostBridge &instance();

    // Tells the host the player signed out; does nothing on the desktop.
    QCoro::Task<> clearAuthorization();

private:
    EmbeddedHostBridge() = default;
};

} // namespace velmoro
