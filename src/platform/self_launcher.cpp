#include "platform/self_launcher.h"

#include "platform/process_info.h"

#include <QProcess>

namespace velmoro {

qint64 SystemSelfLauncher::startSelfDetached(const QStringList &arguments)
{
    const QString program = ownExecutablePath();
    if (program.isEmpty())
        throw ProcessStartException("The launcher's own executable path is unknown.");
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, QString(), &pid))
        throw ProcessStartException("Unable to start " + program.toStdString());
    return pid;
}

} // namespace velmoro
