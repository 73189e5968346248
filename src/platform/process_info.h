#pragma once
// Facts about the running process and the operating system.

#include <QString>
#include <QStringList>

namespace velmoro {

qint64 currentProcessId();
// "windows" or "linux": the name the start-up log puts before the version.
QString operatingSystemName();
// The operating system's version text, for the start-up log.
QString operatingSystemVersion();
// Absolute path of the running executable (the runner, not the app library).
QString ownExecutablePath();
// The command-line arguments without the program name, decoded as the OS gives them.
QStringList processArguments(int argc, char **argv);

} // namespace velmoro
