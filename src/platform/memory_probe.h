#pragma once
// How this operating system tells the machine's total physical memory.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmoro::platform {

// A program whose standard output is the total in bytes (Windows:
// PowerShell asking CIM). None where a system file gives it instead.
struct MemoryQueryCommand {
    QString program;
    QStringList arguments;
};
std::optional<MemoryQueryCommand> totalMemoryQueryCommand();

// The total in bytes read from a system file (Linux: /proc/meminfo). None
// where a command is used instead, or when the file cannot be read.
std::optional<qint64> totalMemoryBytesFromSystem();

// The "MemTotal:" line of /proc/meminfo, in bytes.
std::optional<qint64> parseMeminfoTotalBytes(QByteArrayView meminfo);

} // namespace velmoro::platform
