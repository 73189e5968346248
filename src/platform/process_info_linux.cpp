/*
 * Reads facts about the process from getpid, the /proc/self/exe link and main's arguments, and
 * facts about the system from QSysInfo. No state is kept here.
 */
#include "platform/process_info.h"

#include <QSysInfo>

#include <climits>
#include <unistd.h>

namespace velmoro {

qint64 currentProcessId()
{
    return qint64(::getpid());
}

QString operatingSystemName()
{
    return QStringLiteral("linux");
}

QString operatingSystemVersion()
{
    return QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

QString ownExecutablePath()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the returned length alone bounds the text; the path is empty
    // on failure.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}

QStringList processArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace velmoro
