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
    : installPath_(std::move(installPath))
    , maxMemoryMb_(maxMemoryMb)
    , closeOnLaunch_(closeOnLaunch)
    , enableSnapshots_(enableSnapshots)
    , allowPrerelease_(allowPrerelease)
    , languageCode_(std::move(languageCode))
    , javaExecutablePath_(std::move(javaExecutablePath))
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
    return LauncherSettings(languageCode, installPath.value_or(installPath_), maxMemoryMb.value_or(maxMemoryMb_),
                            closeOnLaunch_, enableSnapshots_, allowPrerelease_,
                            clearJavaExecutablePath ? std::nullopt : javaExecutablePath_);
}

Json LauncherSettings::toJson() const
{
    Json json = Json::object();
    json["schemaVersion"] = 1;
    json["installPath"] = utf8(installPath_);
    json["maxMemoryMb"] = maxMemoryMb_;
    json["closeOnLaunch"] = closeOnLaunch_;
    json["enableSnapshots"] = enableSnapshots_;
    json["allowPrerelease"] = allowPrerelease_;
    json["languageCode"] = utf8(languageCode_);
    if (javaExecutablePath_) {
        json["javaExecutablePath"] = utf8(*javaExecutablePath_);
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
