#pragma once
// The scripts that replace the installed launcher after it has ended. Their
// values arrive as arguments, never spliced into the text, so no path or
// name from outside can change what the script does.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmoro::update_script {

// Exit codes of both scripts besides 0.
constexpr int kNoLauncherInArchive = 12;
constexpr int kEntryOutsideStaging = 13;

// PowerShell, written with a byte-order mark so Windows PowerShell reads it
// as UTF-8 (non-ASCII user folders survive). Parameters: -Exe, -InstallDir, -Zip.
QByteArray windowsScriptBytes();
// "-NoProfile", "-ExecutionPolicy", "Bypass", "-File", script, then the named values.
QStringList windowsArguments(const QString &scriptPath, const QString &executable, const QString &installDir,
                             const QString &archive);

// POSIX shell stand-in with the same steps. Arguments: executable, install
// folder, archive, process id to wait for.
QByteArray posixScriptBytes();
QStringList posixArguments(const QString &scriptPath, const QString &executable, const QString &installDir,
                           const QString &archive, qint64 processId);

} // namespace velmoro::update_script
