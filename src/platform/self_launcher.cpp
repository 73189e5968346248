#include "platform/self_launcher.h"

#include "platform/process_info.h"

namespace velmoro {

platform::ProcessStart SystemSelfLauncher::startSelfDetached(const QStringList &arguments)
{
    const QString program = ownExecutablePath();
    if (program.isEmpty())
        return {false, 0, QStringLiteral("The launcher's own executable path is unknown.")};
    // Spawned, not forked: a notice's window costs the same whatever our heap holds.
    platform::ProcessStart start = platform::spawnDetached(program, arguments);
    if (!start.started)
        start.error = QStringLiteral("Unable to start %1: %2").arg(program, start.error);
    return start;
}

} // namespace velmoro
