#include "platform/self_launcher.h"

#include "platform/process_info.h"

#include <QProcess>

namespace velmoro {

platform::ProcessStart SystemSelfLauncher::startSelfDetached(const QStringList &arguments)
{
    const QString program = ownExecutablePath();
    if (program.isEmpty())
        return {false, 0, QStringLiteral("The launcher's own executable path is unknown.")};
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    platform::ProcessStart start = platform::startDetached(process);
    if (!start.started)
        start.error = QStringLiteral("Unable to start %1: %2").arg(program, start.error);
    return start;
}

} // namespace velmoro
