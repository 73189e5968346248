#include "core/models/launcher_settings.h"

#include "core/utils/lenient_json.h"

namespace velmoro {

namespace {

using lenient::Json;

QString textOr(const Json &object, const char *key, const QString &fallback)
{
    return lenient::readText(lenient::present(object, key)).value_or(fallback);
}

bool flagOr(const Json &object, const char *key, bool fallback)
{
    return lenient::readFlag(lenient::present(object, key)).value_or(fallback);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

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

LauncherSettings LauncherSettings::defaults(const QString &installPath, const QString &languageCode)
{
    return LauncherSettings(languageCode, installPath);
}

LauncherSettings LauncherSettings::fromJson(const Json &object)
{
    // The memory limit takes integers and integer texts only; a real such as
    // 2048.0 is unreadable and falls back, and values that do not fit an int
    // count as unreadable too. Range checks belong to the session.
    const auto memory = lenient::toInt(lenient::readWholeNumber(lenient::present(object, "maxMemoryMb")));
    return LauncherSettings(textOr(object, "languageCode", QStringLiteral("en")),
                            textOr(object, "installPath", kDefaultInstallPath), memory.value_or(kDefaultMaxMemoryMb),
                            flagOr(object, "closeOnLaunch", true), flagOr(object, "enableSnapshots", false),
                            flagOr(object, "allowPrerelease", false),
                            lenient::readText(lenient::present(object, "javaExecutablePath")));
}

LauncherSettings LauncherSettings::copyWith(const QString &languageCode, std::optional<QString> installPath,
                                            std::optional<int> maxMemoryMb, bool clearJavaExecutablePath) const
{
    return LauncherSettings(languageCode, installPath.value_or(m_installPath), maxMemoryMb.value_or(m_maxMemoryMb),
                            m_closeOnLaunch, m_enableSnapshots, m_allowPrerelease,
                            clearJavaExecutablePath ? std::nullopt : m_javaExecutablePath);
}

Json LauncherSettings::toJson() const
{
    Json json = Json::object();
    json["schemaVersion"] = 1;
    json["installPath"] = utf8(m_installPath);
    json["maxMemoryMb"] = m_maxMemoryMb;
    json["closeOnLaunch"] = m_closeOnLaunch;
    json["enableSnapshots"] = m_enableSnapshots;
    json["allowPrerelease"] = m_allowPrerelease;
    json["languageCode"] = utf8(m_languageCode);
    if (m_javaExecutablePath) {
        json["javaExecutablePath"] = utf8(*m_javaExecutablePath);
    }
    return json;
}

QByteArray LauncherSettings::toFileBytes() const
{
    const std::string text = toJson().dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray::fromStdString(text + "\n");
}

void to_json(Json &json, const LauncherSettings &settings)
{
    json = settings.toJson();
}

} // namespace velmoro
