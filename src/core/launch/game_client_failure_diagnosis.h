#pragma once
// What the failure diagnosis found out about a failed game process.

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velmoro {

enum class GameClientFailureKind {
    graphicsUnavailable,
    graphicsDriver,
    outOfMemory,
    missingRuntimeDependency,
    javaRuntime,
    corruptClientFiles,
    network,
    accessDenied,
    nativeCrash,
    unknown,
};

// The value's name alone ("graphicsDriver"), as the game log shows it.
QString gameClientFailureKindName(GameClientFailureKind kind);
// "GameClientFailureKind." + the name.
QString toString(GameClientFailureKind kind);

// Exit codes are compared and shown as Windows status values: the code taken
// as an unsigned 32-bit number.
quint32 windowsStatusValue(qint64 exitCode);
// "0x" + eight upper-case hexadecimal digits.
QString windowsStatusText(qint64 exitCode);

class WindowsGraphicsAdapter {
public:
    WindowsGraphicsAdapter(const QString &name, const std::optional<QString> &driverVersion);
    static WindowsGraphicsAdapter fromJson(const nlohmann::ordered_json &object);

    const QString &name() const { return m_name; }
    const std::optional<QString> &driverVersion() const { return m_driverVersion; }
    bool isSoftwareOrRemoteAdapter() const;
    bool operator==(const WindowsGraphicsAdapter &) const = default;

private:
    QString m_name;
    std::optional<QString> m_driverVersion;
};

class WindowsGraphicsInfo {
public:
    WindowsGraphicsInfo()
        : WindowsGraphicsInfo(false, {})
    {}
    WindowsGraphicsInfo(bool probeSucceeded, QList<WindowsGraphicsAdapter> adapters,
                        std::optional<QString> probeError = std::nullopt);
    static WindowsGraphicsInfo failed(const QString &error) { return {false, {}, error}; }

    bool probeSucceeded() const { return m_probeSucceeded; }
    const QList<WindowsGraphicsAdapter> &adapters() const { return m_adapters; }
    const std::optional<QString> &probeError() const { return m_probeError; }

    bool hasUsableAdapter() const;
    bool confirmsNoUsableAdapter() const { return m_probeSucceeded && !hasUsableAdapter(); }
    QString adapterSummary() const;

private:
    bool m_probeSucceeded;
    QList<WindowsGraphicsAdapter> m_adapters;
    std::optional<QString> m_probeError;
};

class GameClientFailureDiagnosis {
public:
    GameClientFailureDiagnosis()
        : GameClientFailureDiagnosis(GameClientFailureKind::unknown, std::nullopt, {}, {}, {})
    {}
    GameClientFailureDiagnosis(GameClientFailureKind kind, std::optional<qint64> exitCode, QString logPath,
                               std::optional<WindowsGraphicsInfo> graphicsInfo, std::optional<QString> evidence);

    GameClientFailureKind kind() const { return m_kind; }
    const std::optional<qint64> &exitCode() const { return m_exitCode; }
    const QString &logPath() const { return m_logPath; }
    // Present exactly when an exit code is.
    const std::optional<QString> &windowsStatus() const { return m_windowsStatus; }
    const std::optional<WindowsGraphicsInfo> &graphicsInfo() const { return m_graphicsInfo; }
    // The word-list entry that decided the kind; none when an exit code did.
    const std::optional<QString> &evidence() const { return m_evidence; }

private:
    GameClientFailureKind m_kind;
    std::optional<qint64> m_exitCode;
    QString m_logPath;
    std::optional<QString> m_windowsStatus;
    std::optional<WindowsGraphicsInfo> m_graphicsInfo;
    std::optional<QString> m_evidence;
};

} // namespace velmoro
