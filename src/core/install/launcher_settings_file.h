#pragma once
// The settings file "settings.json": reading it never fails (every missing or
// unreadable key takes its default), and writing gives the exact bytes other
// launcher versions expect.

#include "core/models/launcher_settings.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace velmoro {

namespace launcher_settings_file {

using Json = nlohmann::ordered_json;

LauncherSettings fromJson(const Json &object);
// Keys in file order; "javaExecutablePath" only when a path is set.
Json toJson(const LauncherSettings &settings);
// The file's bytes: two-blank indentation, UTF-8, one trailing line feed.
QByteArray toFileBytes(const LauncherSettings &settings);

} // namespace launcher_settings_file

// Lets nlohmann serialise settings wherever they appear in a JSON value.
void to_json(nlohmann::ordered_json &json, const LauncherSettings &settings);

} // namespace velmoro
