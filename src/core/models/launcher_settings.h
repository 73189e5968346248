#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// The player's launcher settings; the only content of settings.json.
class LauncherSettings {
public:
    static inline const QString kDefaultInstallPath = QStringLiteral("~/Velmoro");
    static constexpr int kDefaultMaxMemoryMb = 1024;

    explicit LauncherSettings(QString languageCode, QString installPath = kDefaultInstallPath,
                              int maxMemoryMb = kDefaultMaxMemoryMb, bool closeOnLaunch = true,
                              bool enableSnapshots = false, bool allowPrerelease = false,
                              std::optional<QString> javaExecutablePath = std::nullopt);

    // Settings with the given install path and language, everything else default.
    static LauncherSettings defaults(const QString &installPath, const QString &languageCode);

    const QString &installPath() const { return m_installPath; }
    int maxMemoryMb() const { return m_maxMemoryMb; }
    bool closeOnLaunch() const { return m_closeOnLaunch; }
    bool enableSnapshots() const { return m_enableSnapshots; }
    bool allowPrerelease() const { return m_allowPrerelease; }
    const QString &languageCode() const { return m_languageCode; }
    const std::optional<QString> &javaExecutablePath() const { return m_javaExecutablePath; }

    // The Java path can only be kept or cleared here, never set: it comes from
    // the settings file alone.
    LauncherSettings copyWith(const QString &languageCode, std::optional<QString> installPath = std::nullopt,
                              std::optional<int> maxMemoryMb = std::nullopt,
                              bool clearJavaExecutablePath = false) const;

private:
    QString m_installPath;
    int m_maxMemoryMb;
    bool m_closeOnLaunch;
    bool m_enableSnapshots;
    bool m_allowPrerelease;
    QString m_languageCode;
    std::optional<QString> m_javaExecutablePath;
};

} // namespace velmoro
