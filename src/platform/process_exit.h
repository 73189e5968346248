#pragma once
// Ends the own process at once with an exit code, without closing windows or
// running shutdown code. Tests replace the call so they survive it.

#include <functional>

namespace velmoro::platform {

using ProcessExitHandler = std::function<void(int exitCode)>;

// Runs the installed handler, or ends the process when none is installed.
void exitProcessNow(int exitCode);

// Installs a handler in place of ending the process (an empty one restores
// the real exit) and returns the previous handler.
ProcessExitHandler setProcessExitHandler(ProcessExitHandler handler);

} // namespace velmoro::platform
