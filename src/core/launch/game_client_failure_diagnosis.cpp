/*
 * Holds the results of a failure diagnosis and turns them into text: the failure kind, the exit
 * code as a Windows status, and the video adapters found. Adapters are built from probe JSON,
 * collected in a graphics info that can tell real hardware from software or remote adapters, and
 * stored with the deciding evidence in the final diagnosis.
 */
#include "core/launch/game_client_failure_diagnosis.h"

#include "core/utils/optional_text.h"

#include <QStringList>

#include <utility>

namespace velmoro {

QString gameClientFailureKindName(GameClientFailureKind kind)
{
    // There is no default case, so compilers can warn when a new enumerator is left out. A value
    // outside the enumeration also ends as "unknown".
    switch (kind) {
    case GameClientFailureKind::graphicsUnavailable:
        return QStringLiteral("graphicsUnavailable");
    case GameClientFailureKind::graphicsDriver:
        return QStringLiteral("graphicsDriver");
    case GameClientFailureKind::outOfMemory:
        return QStringLiteral("outOfMemory");
    case GameClientFailureKind::missingRuntimeDependency:
        return QStringLiteral("missingRuntimeDependency");
    case GameClientFailureKind::javaRuntime:
        return QStringLiteral("javaRuntime");
    case GameClientFailureKind::corruptClientFiles:
        return QStringLiteral("corruptClientFiles");
    case GameClientFailureKind::network:
        return QStringLiteral("network");
    case GameClientFailureKind::accessDenied:
        return QStringLiteral("accessDenied");
    case GameClientFailureKind::nativeCrash:
        return QStringLiteral("nativeCrash");
    case GameClientFailureKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString toString(GameClientFailureKind kind)
{
    return QStringLiteral("GameClientFailureKind.") + gameClientFailureKindName(kind);
}

quint32 windowsStatusValue(qint64 exitCode)
{
    // Keeps the low 32 bits, so the signed and unsigned forms of a code agree: -1073741819 and
    // 3221225477 both give 0xC0000005.
    return static_cast<quint32>(static_cast<quint64>(exitCode) & 0xFFFFFFFFu);
}

QString windowsStatusText(qint64 exitCode)
{
    // The prefix is joined after toUpper(), which would otherwise turn its "x" into "X". Zero
    // padding makes exit code 1 read "0x00000001".
    return QStringLiteral("0x")
           + QStringLiteral("%1").arg(windowsStatusValue(exitCode), 8, 16, QLatin1Char('0')).toUpper();
}

namespace {
// Missing and null values give none. A value that is not a string is returned as its JSON text, so
// the number 31 becomes "31" instead of raising a type error.
std::optional<QString> jsonText(const nlohmann::ordered_json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}
} // namespace

WindowsGraphicsAdapter::WindowsGraphicsAdapter(const QString &name, const std::optional<QString> &driverVersion)
    : m_name(name.trimmed())
    , m_driverVersion(trimmedOrNone(driverVersion))
{}

WindowsGraphicsAdapter WindowsGraphicsAdapter::fromJson(const nlohmann::ordered_json &object)
{
    // A missing name becomes an empty one, which parseAdapters() uses to drop the entry.
    return {jsonText(object, "Name").value_or(QString()), jsonText(object, "DriverVersion")};
}

bool WindowsGraphicsAdapter::isSoftwareOrRemoteAdapter() const
{
    // Entries must be lower case, since they are searched for in the lowered name; "Microsoft
    // Basic Display Adapter" matches the first. An empty name matches none and would count as
    // usable.
    static const QStringList markers = {
        QStringLiteral("microsoft basic display"),
        QStringLiteral("microsoft basic render"),
        QStringLiteral("microsoft remote display"),
        QStringLiteral("microsoft hyper-v video"),
        QStringLiteral("standard vga graphics"),
        QStringLiteral("remote display adapter"),
        QStringLiteral("rdp display"),
        QStringLiteral("indirect display adapter"),
    };
    const QString lower = m_name.toLower();
    for (const QString &marker : markers) {
        if (lower.contains(marker))
            return true;
    }
    return false;
}

WindowsGraphicsInfo::WindowsGraphicsInfo(bool probeSucceeded, QList<WindowsGraphicsAdapter> adapters,
                                         std::optional<QString> probeError)
    : m_probeSucceeded(probeSucceeded)
    , m_adapters(std::move(adapters))
    , m_probeError(std::move(probeError))
{}

// An empty list gives false, also after a failed probe. That is why confirmsNoUsableAdapter() asks
// for a successful probe as well.
bool WindowsGraphicsInfo::hasUsableAdapter() const
{
    for (const auto &adapter : m_adapters) {
        if (!adapter.isSoftwareOrRemoteAdapter())
            return true;
    }
    return false;
}

QString WindowsGraphicsInfo::adapterSummary() const
{
    QStringList parts;
    for (const auto &adapter : m_adapters) {
        if (adapter.name().trimmed().isEmpty())
            continue;
        // Gives for example "Card A (driver 1.2), Card B" when only the first has a known version.
        parts << (adapter.driverVersion()
                      ? adapter.name() + QStringLiteral(" (driver ") + *adapter.driverVersion() + QLatin1Char(')')
                      : adapter.name());
    }
    return parts.isEmpty() ? QStringLiteral("No video adapters detected") : parts.join(QStringLiteral(", "));
}

GameClientFailureDiagnosis::GameClientFailureDiagnosis(GameClientFailureKind kind, std::optional<qint64> exitCode,
                                                       QString logPath, std::optional<WindowsGraphicsInfo> graphicsInfo,
                                                       std::optional<QString> evidence)
    : m_kind(kind)
    , m_exitCode(exitCode)
    , m_logPath(std::move(logPath))
    , m_windowsStatus(exitCode ? std::optional<QString>(windowsStatusText(*exitCode)) : std::nullopt)
    , m_graphicsInfo(std::move(graphicsInfo))
    , m_evidence(std::move(evidence))
{}

} // namespace velmoro
