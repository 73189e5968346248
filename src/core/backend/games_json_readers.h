#pragma once
// Readers of the games service replies into the catalogue values. Elements
// that cannot be read (a game without id, a version without "version", a
// category without name, an image without address) are left out and the rest
// is read.

#include "core/models/launcher_game.h"
#include "core/models/launcher_game_catalog.h"
#include "core/models/launcher_game_detail.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace velmoro::games_json {

using Json = nlohmann::ordered_json;

// Addresses that relative paths resolve against.
struct ReadBases {
    QUrl games;          // the games service: icons, screenshots, avatars
    QUrl categoryAssets; // the web site: category icons
};

std::optional<LauncherGame> gameFromJson(const Json *value, const ReadBases &bases,
                                         const std::optional<QString> &controlMapUrl = std::nullopt);
QList<LauncherGamePtr> gamesFromJson(const Json *value, const ReadBases &bases);
std::optional<LauncherGameVersion> gameVersionFromJson(const Json *value, bool assumeProduction = false);
QList<LauncherGameVersion> gameVersionsFromJson(const Json *value);
std::optional<LauncherGameCategory> categoryFromJson(const Json *value, const ReadBases &bases);
QList<LauncherGameCategory> categoriesFromJson(const Json *value, const ReadBases &bases);
std::optional<LauncherGameImage> gameImageFromJson(const Json *value, const ReadBases &bases);
QList<LauncherGameImage> screenshotsFromJson(const Json *value, const ReadBases &bases);
std::optional<LauncherGameCreator> creatorFromJson(const Json *value, const std::optional<QString> &creator,
                                                   const ReadBases &bases);
std::optional<LauncherGameServer> serverFromJson(const QString &key, const Json &value);
LauncherGameServers serversFromJson(const Json *value);

LauncherGameCatalog catalogFromResponse(const Json &reply, const ReadBases &bases);
// None when the reply holds no readable "game".
std::optional<LauncherGameDetail> detailFromResponse(const Json &reply, const ReadBases &bases);

} // namespace velmoro::games_json
