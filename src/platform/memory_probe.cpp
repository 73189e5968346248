/*
 * Converts the first "MemTotal:" line to bytes, giving nothing for a missing line, a bad number or
 * an unknown unit.
 */
#include "platform/memory_probe.h"

#include <QByteArray>
#include <QList>

namespace velmoro::platform {

std::optional<qint64> parseMeminfoTotalBytes(QByteArrayView meminfo)
{
    for (const QByteArray &line : QByteArray(meminfo.data(), meminfo.size()).split('\n')) {
        if (!line.startsWith("MemTotal:"))
            continue;
        // "MemTotal:   16384 kB" splits into "16384" and "kB", giving 16777216; a missing unit
        // reads as empty.
        const QList<QByteArray> parts = line.mid(9).simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.value(0).toLongLong(&ok);
        if (!ok || value < 0)
            return std::nullopt;
        const QByteArray unit = parts.value(1).toLower();
        if (unit == "kb")
            return value * 1024;
        if (unit.isEmpty())
            return value;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace velmoro::platform
