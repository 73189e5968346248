/*
 * Constructs the launcher settings and derives new ones from defaults or from an existing object.
 */
#include "core/models/launcher_settings.h"

namespace velmoro {

// The language comes first because it is the one parameter without a default. Members are
// initialised in the order the class declares them, not in parameter order.
LauncherSettings::LauncherSettings(QString languageCode, QString installPath, int maxMemoryMb, bool closeOnLaunch,
                                   bool enableSnapshots, bool allowPrerelease,
                                   std::optional<QString> javaExecutablePath)
    : m_installPath(std::move(installPath))
    , m_maxMemoryMb(maxMemoryMb)
    , m_closeOnLaunch(closeOnLaunch)
    , m_enableSnapshots(enableSnapshots)
    , m_allowPrerelease(allowPrerelease)
    , m_languageCode(std::move(languageCode))
    , m_javaExecutablePath(std::move(javaExecutablePath))
{}

// Takes the path before the language, the reverse of the constructor; both are strings, so a
// mix-up would compile.
LauncherSettings LauncherSettings::defaults(const QString &installPath, const QString &languageCode)
{
    return LauncherSettings(languageCode, installPath);
}

LauncherSettings LauncherSettings::copyWith(const QString &languageCode, std::optional<QString> installPath,
                                            std::optional<int> maxMemoryMb, bool clearJavaExecutablePath) const
{
    // The three flags have no parameter in copyWith and are passed on unchanged.
    return LauncherSettings(languageCode, installPath.value_or(m_installPath), maxMemoryMb.value_or(m_maxMemoryMb),
                            m_closeOnLaunch, m_enableSnapshots, m_allowPrerelease,
                            clearJavaExecutablePath ? std::nullopt : m_javaExecutablePath);
}

} // namespace velmoro
