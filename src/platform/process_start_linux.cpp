#include "platform/process_start.h"

#include <QFile>

#include <signal.h>
#include <sys/types.h>

namespace velmoro::platform {

bool endDetached(qint64 processId, const QString &marker)
{
    if (processId <= 0 || marker.isEmpty())
        return false;
    QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(processId));
    if (!arguments.open(QIODevice::ReadOnly))
        return false; // ended already
    if (!arguments.readAll().split('\0').contains(QFile::encodeName(marker)))
        return false; // the id names another program by now
    return ::kill(pid_t(processId), SIGTERM) == 0;
}

} // namespace velmoro::platform
