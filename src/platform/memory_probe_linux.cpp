/*
 * Reads the total straight from the kernel, so no command is offered.
 */
#include "platform/memory_probe.h"

#include <QFile>

namespace velmoro::platform {

std::optional<MemoryQueryCommand> totalMemoryQueryCommand()
{
    return std::nullopt;
}

std::optional<qint64> totalMemoryBytesFromSystem()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files under /proc report size 0, so a fixed limit bounds the read.
    return parseMeminfoTotalBytes(file.read(64 * 1024));
}

} // namespace velmoro::platform
