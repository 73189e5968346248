/*
 * Reads facts about the process and the system from Win32 calls and QSysInfo, keeping no state
 * between calls. A path or command line that cannot be read comes back empty.
 */
#include "platform/process_info.h"

#include <QSysInfo>

#include <shellapi.h>
#include <windows.h>

namespace velmoro {

qint64 currentProcessId()
{
    return qint64(GetCurrentProcessId());
}

QString operatingSystemName()
{
    return QStringLiteral("windows");
}

QString operatingSystemVersion()
{
    return QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

QString ownExecutablePath()
{
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    // A result equal to the buffer size means a truncated path, which counts as unknown.
    if (length == 0 || length >= 32768)
        return {};
    return QString::fromWCharArray(buffer, int(length));
}

// argv of a narrow main loses characters outside the code page; the wide
// command line keeps them.
QStringList processArguments(int, char **)
{
    QStringList arguments;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.append(QString::fromWCharArray(wide[i]));
    // The array and its strings share one block, so a single LocalFree releases them after the
    // copies are made.
    LocalFree(wide);
    return arguments;
}

} // namespace velmoro
