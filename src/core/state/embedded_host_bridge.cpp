/*
 * Supplies a lazily built function-local static whose one coroutine finishes without awaiting
 * anything.
 */
#include "core/state/embedded_host_bridge.h"

namespace velmoro {

EmbeddedHostBridge &EmbeddedHostBridge::instance()
{
    static EmbeddedHostBridge bridge;
    return bridge;
}

QCoro::Task<> EmbeddedHostBridge::clearAuthorization()
{
    co_return;
}

} // namespace velmoro
