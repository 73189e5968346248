/*
 * Keeps one replaceable handler for the whole process and consults it before the real exit, which
 * skips atexit handlers and static destructors.
 */
#include "platform/process_exit.h"

#include <cstdlib>
#include <utility>

namespace velmoro::platform {

namespace {
ProcessExitHandler &installedHandler()
{
    static ProcessExitHandler handler;
    return handler;
}
} // namespace

void exitProcessNow(int exitCode)
{
    if (const auto &handler = installedHandler()) {
        handler(exitCode);
        // A handler that returns lets the caller's code run on.
        return;
    }
    std::_Exit(exitCode);
}

ProcessExitHandler setProcessExitHandler(ProcessExitHandler handler)
{
    return std::exchange(installedHandler(), std::move(handler));
}

} // namespace velmoro::platform
