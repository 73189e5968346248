/*
 * Starts programs detached and ends them later by process id. Because an id may by then name
 * another process, endDetached first compares the image path with our own executable's.
 */
#include "platform/process_start.h"

#include "platform/process_info.h"

#include <QDir>
#include <QProcess>

#include <windows.h>

#include <iterator>

namespace velmoro::platform {

ProcessStart spawnDetached(const QString &program, const QStringList &arguments)
{
    // QProcess's detached start is CreateProcess, which copies nothing of ours.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    return startDetached(process);
}

bool endDetached(qint64 processId, const QString &marker)
{
    // Another process's arguments are not readable here: its image stands in.
    Q_UNUSED(marker)
    if (processId <= 0)
        return false;
    // Null covers an id that names no process as well as refused access.
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(processId));
    if (!process)
        return false;
    wchar_t image[4096];
    DWORD length = DWORD(std::size(image));
    // length goes in as the buffer's capacity and comes back as the path's length without the
    // terminator.
    const bool ours = ::QueryFullProcessImageNameW(process, 0, image, &length)
                      && QDir::fromNativeSeparators(QString::fromWCharArray(image, int(length)))
                                 .compare(QDir::fromNativeSeparators(ownExecutablePath()), Qt::CaseInsensitive)
                             == 0;
    // The open handle keeps the id from being reused between the check and this call.
    const bool ended = ours && ::TerminateProcess(process, 0);
    ::CloseHandle(process);
    return ended;
}

} // namespace velmoro::platform
