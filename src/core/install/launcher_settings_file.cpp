/*
 * Turns a settings object into JSON and file bytes, and reads one back. Reading looks up each key
 * on its own and substitutes a default for one that yields no value, so a single bad entry does
 * not cost the player the others. Writing runs in two steps, settings to ordered JSON and then
 * JSON to text.
 */
#include "core/install/launcher_settings_file.h"

#include "core/utils/lenient_json.h"

namespace velmoro {

namespace launcher_settings_file {

namespace {

QString settingsFileTextOr(const Json &object, const char *key, const QString &fallback)
{
    return lenient::readText(lenient::present(object, key)).value_or(fallback);
}

bool settingsFileFlagOr(const Json &object, const char *key, bool fallback)
{
    return lenient::readFlag(lenient::present(object, key)).value_or(fallback);
}

} // namespace

LauncherSettings fromJson(const Json &object)
{
    // The memory limit takes integers and integer texts only; a real such as
    // 2048.0 is unreadable and falls back, and values that do not fit an int
    // count as unreadable too. Range checks belong to the session.
    const auto memory = lenient::toInt(lenient::readWholeNumber(lenient::present(object, "maxMemoryMb")));
    // The Java path alone has no fallback: it stays an empty optional, which toJson() then leaves
    // out of the file.
    return LauncherSettings(
        settingsFileTextOr(object, "languageCode", QStringLiteral("en")),
        settingsFileTextOr(object, "installPath", LauncherSettings::kDefaultInstallPath),
        memory.value_or(LauncherSettings::kDefaultMaxMemoryMb), settingsFileFlagOr(object, "closeOnLaunch", true),
        settingsFileFlagOr(object, "enableSnapshots", false), settingsFileFlagOr(object, "allowPrerelease", false),
        lenient::readText(lenient::present(object, "javaExecutablePath")));
}

Json toJson(const LauncherSettings &settings)
{
    // This JSON type keeps insertion order, so the order of these assignments is the order of keys
    // in the file.
    Json json = Json::object();
    json["schemaVersion"] = 1;
    json["installPath"] = settings.installPath().toStdString();
    json["maxMemoryMb"] = settings.maxMemoryMb();
    json["closeOnLaunch"] = settings.closeOnLaunch();
    json["enableSnapshots"] = settings.enableSnapshots();
    json["allowPrerelease"] = settings.allowPrerelease();
    json["languageCode"] = settings.languageCode().toStdString();
    if (settings.javaExecutablePath()) {
        json["javaExecutablePath"] = settings.javaExecutablePath()->toStdString();
    }
    return json;
}

QByteArray toFileBytes(const LauncherSettings &settings)
{
    // Non-ASCII text is written as UTF-8, not escaped. With "replace", malformed UTF-8 becomes
    // U+FFFD; the library's default handler would throw.
    const std::string text = toJson(settings).dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray::fromStdString(text + "\n");
}

} // namespace launcher_settings_file

// The library finds this by argument-dependent lookup, so it must stay in the namespace of
// LauncherSettings.
void to_json(nlohmann::ordered_json &json, const LauncherSettings &settings)
{
    json = launcher_settings_file::toJson(settings);
}

} // namespace velmoro
