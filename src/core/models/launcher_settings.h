#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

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
    // Never fails: every missing or unreadable key takes its default.
    static LauncherSettings fromJson(const nlohmann::ordered_json &object);

    const QString &installPath() const { return installPath_; }
    int maxMemoryMb() const { return maxMemoryMb_; }
    bool closeOnLaunch() const { return closeOnLaunch_; }
    bool enableSnapshots() const { return enableSnapshots_; }
    bool allowPrerelease() const { return allowPrerelease_; }
    const QString &languageCode() const { return languageCode_; }
    const std::optional<QString> &javaExecutablePath() const { return javaExecutablePath_; }

    // The Java path can only be kept or cleared here, never set: it comes from
    // the settings file alone.
    LauncherSettings copyWith(const QString &languageCode, std::optional<QString> installPath = std::nullopt,
                              std::optional<int> maxMemoryMb = std::nullopt,
                              bool clearJavaExecutablePath = false) const;

    // Keys in file order; "javaExecutablePath" only when a path is set.
    nlohmann::ordered_json toJson() const;
    // The file's bytes: two-blank indentation, UTF-8, one trailing line feed.
    QByteArray toFileBytes() const;

private:
    QString installPath_;
    int maxMemoryMb_;
    bool closeOnLaunch_;
    bool enableSnapshots_;
    bool allowPrerelease_;
    QString languageCode_;
    std::optional<QString> javaExecutablePath_;
};

// Lets nlohmann serialise settings wherever they appear in a JSON value.
void to_json(nlohmann::ordered_json &json, const LauncherSettings &settings);

} // namespace velmoro
