/*
 * Offers a command for the caller to run and no direct reading.
 */
#include "platform/memory_probe.h"

namespace velmoro::platform {

std::optional<MemoryQueryCommand> totalMemoryQueryCommand()
{
    // -NoProfile skips the user's profile scripts, whose output could mix with the number.
    return MemoryQueryCommand{QStringLiteral("powershell.exe"),
                              {QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
                               QStringLiteral("(Get-CimInstance Win32_ComputerSystem).TotalPhysicalMemory")}};
}

std::optional<qint64> totalMemoryBytesFromSystem()
{
    return std::nullopt;
}

} // namespace velmoro::platform
