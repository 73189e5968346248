/*
 * Gives the launcher's relative path, chosen at compile time by target platform.
 */
#include "platform/java_executable.h"

namespace velmoro::platform {

QString javaExecutableRelativePath()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("bin/java.exe");
#else
    return QStringLiteral("bin/java");
#endif
}

} // namespace velmoro::platform
