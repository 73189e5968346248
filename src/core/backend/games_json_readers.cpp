/*
 * Turns the JSON replies of the games service into launcher models, reading leniently: an entry
 * gives up only when a value it can't do without is missing, and other gaps get defaults.
 * catalogFromResponse and detailFromResponse take whole replies; they go through gameFromJson,
 * which calls the readers for versions, categories, images, creators and servers. List readers
 * drop the entries that fail and keep the rest. ReadBases carries one base address for game media
 * and one for category icons down to wherever an address is read. No state is kept between calls.
 */
#include "core/backend/games_json_readers.h"

#include "core/backend/games_json_values.h"
#include "core/utils/lenient_json.h"

namespace velmoro::games_json {

using lenient::collectionValues;
using lenient::firstPresent;
using lenient::present;

namespace {

TranslationMap translations(const Json *value)
{
    TranslationMap map;
    for (const auto &[key, text] : stringMap(value))
        map.insert(key, text);
    return map;
}

bool isObject(const Json *value)
{
    return value && value->is_object();
}

// Fills the texts and counters of a game; ids, version and images come separately.
void readGameTexts(const Json &object, LauncherGame::Fields &game)
{
    // id, mainVersion and firstPublishDate must already be filled in: they serve as fallbacks
    // further down.
    game.smallDescription = asString(present(object, "smallDescription"));
    game.fullDescription = asString(present(object, "fullDescription"));
    game.title = asString(firstPresent(object, {"name", "title"})).value_or(game.id);
    game.description = asString(present(object, "description"))
                           .value_or(game.smallDescription.value_or(game.fullDescription.value_or(QString())));
    // Without a "version" member the main version lends its name: "2.1" there shows as "2.1", and
    // with neither the text is "Live".
    game.version = asString(present(object, "version"))
                       .value_or(game.mainVersion ? game.mainVersion->name() : QStringLiteral("Live"));
    game.installedSizeMb = asInt(firstPresent(object, {"installedSizeMb", "sizeMb", "size"})).value_or(0);
    game.onlinePlayers = asInt(present(object, "onlinePlayers")).value_or(0);
    game.favorites = asInt(present(object, "favorites")).value_or(0);
    game.visits = asInt(present(object, "visits")).value_or(0);
    // A game without its own label shows the one made from its publish date, if that exists.
    game.lastPlayedLabel = asString(present(object, "lastPlayedLabel"))
                               .value_or(publishedLabel(game.firstPublishDate).value_or(QStringLiteral("Not played")));
    game.url = asString(present(object, "url"));
    game.translatedSmallDescription = translations(present(object, "translatedSmallDescription"));
    game.translatedFullDescription = translations(present(object, "translatedFullDescription"));
    game.accessRole = asString(present(object, "accessRole")).value_or(QString());
}

} // namespace

// Only an id is required, and "url" may stand in for it. The order of the steps matters, since
// later ones read fields set by earlier ones.
std::optional<LauncherGame> gameFromJson(const Json *value, const ReadBases &bases,
                                         const std::optional<QString> &controlMapUrl)
{
    if (!isObject(value))
        return std::nullopt;
    const Json &object = *value;
    LauncherGame::Fields game;
    const auto id = asString(firstPresent(object, {"id", "url"}));
    if (!id)
        return std::nullopt;
    game.id = *id;
    // The main version counts as production unless the reply says otherwise.
    game.mainVersion = gameVersionFromJson(present(object, "mainGameVersion"), true);
    game.firstPublishDate = dateFromMillis(present(object, "firstPublishDate"));
    // Missing flags mean published and public, so a reply has to say so expressly to make a game
    // unavailable.
    game.published = asBool(present(object, "published")).value_or(true);
    game.isPrivate = asBool(present(object, "isPrivate")).value_or(false);
    game.status = (!game.published || game.isPrivate) ? GameStatus::unavailable : GameStatus::ready;
    readGameTexts(object, game);
    const Json *icon = present(object, "icon");
    game.iconUrl = imageUrl(icon, {"originalUrl", "original", "url"}, bases.games);
    game.iconThumbnailUrl =
        imageUrl(present(object, "iconThumbnail"), {"thumbnailUrl", "thumbnail", "url"}, bases.games);
    // The icon is asked only for its thumbnail keys, not for the full-size ones used above.
    if (!game.iconThumbnailUrl)
        game.iconThumbnailUrl = imageUrl(icon, {"thumbnailUrl", "thumbnail"}, bases.games);
    game.categories = categoriesFromJson(present(object, "categories"), bases);
    game.screenshots = screenshotsFromJson(present(object, "screens"), bases);
    game.creator = asString(present(object, "creator"));
    game.creatorInfo = creatorFromJson(present(object, "creatorInfo"), game.creator, bases);
    game.servers = serversFromJson(present(object, "servers"));
    // The map address stands beside the game in a detail reply, not inside it, so it has to be
    // handed in.
    game.controlMapUrl = controlMapUrl;
    return LauncherGame(std::move(game));
}

// An unreadable entry is left out, so the result can be shorter than the list in the reply.
QList<LauncherGamePtr> gamesFromJson(const Json *value, const ReadBases &bases)
{
    QList<LauncherGamePtr> games;
    for (const Json *item : collectionValues(value)) {
        if (auto game = gameFromJson(item, bases))
            games.append(std::make_shared<const LauncherGame>(std::move(*game)));
    }
    return games;
}

// Gives up only without a "version" text, which becomes the name. assumeProduction settles the
// case where the reply has no isProduction flag: true for a game's main version, false for entries
// of a version list.
std::optional<LauncherGameVersion> gameVersionFromJson(const Json *value, bool assumeProduction)
{
    if (!isObject(value))
        return std::nullopt;
    const Json &object = *value;
    const auto name = asString(present(object, "version"));
    if (!name)
        return std::nullopt;
    LauncherGameVersion::Fields version;
    version.name = *name;
    version.status = asInt(present(object, "status"));
    // Without "id", the date identifies the version, ahead of the two longer keys.
    version.id = asString(firstPresent(object, {"id", "date", "gameVersionId", "versionId"}));
    version.description = asString(present(object, "description")).value_or(QString());
    version.statusName = asString(firstPresent(object, {"statusName", "moderationStatus"}));
    version.date = dateFromMillis(present(object, "date"));
    version.productionAt = dateFromMillis(present(object, "productionAt"));
    version.coreVersion = asString(present(object, "coreVersion"));
    // The status can only add to the flag: kMainStatus makes a version production even when
    // isProduction is false, and a missing status never equals it.
    version.isProduction = asBool(present(object, "isProduction")).value_or(assumeProduction)
                           || version.status == LauncherGameVersion::kMainStatus;
    return LauncherGameVersion(std::move(version));
}

QList<LauncherGameVersion> gameVersionsFromJson(const Json *value)
{
    QList<LauncherGameVersion> versions;
    for (const Json *item : collectionValues(value)) {
        if (auto version = gameVersionFromJson(item, false))
            versions.append(std::move(*version));
    }
    return versions;
}

std::optional<LauncherGameCategory> categoryFromJson(const Json *value, const ReadBases &bases)
{
    if (!value || value->is_array())
        return std::nullopt;
    LauncherGameCategory::Fields category;
    if (!value->is_object()) {
        const auto text = asString(value);
        if (!text)
            return std::nullopt;
        // A bare text such as "sky" serves as id, url and name at once, with no image or
        // description.
        category.id = category.url = category.name = *text;
        return LauncherGameCategory(std::move(category));
    }
    const Json &object = *value;
    const auto name = asString(present(object, "name"));
    if (!name)
        return std::nullopt;
    category.name = *name;
    // Each field falls back on the one set before: with only the name "Sky", url and id become
    // "Sky" too, and the icon path below ends in Sky.avif.
    category.url = asString(present(object, "url")).value_or(*name);
    category.id = asString(present(object, "id")).value_or(category.url);
    category.description = asString(present(object, "description")).value_or(QString());
    category.translatedName = translations(present(object, "translatedName"));
    category.translatedDescription = translations(present(object, "translatedDescription"));
    category.imageUrl =
        absoluteUrl(firstPresent(object, {"imageUrl", "iconUrl", "icon", "image"}), bases.categoryAssets);
    if (!category.imageUrl) {
        // Copying the base keeps its scheme and host while the path is replaced whole.
        // FullyEncoded escapes what an address can't hold, so the id "my game" ends in
        // my%20game.avif.
        QUrl icon = bases.categoryAssets;
        icon.setPath(QStringLiteral("/assets/icons/gameCategories/") + category.id + QStringLiteral(".avif"));
        category.imageUrl = icon.toString(QUrl::FullyEncoded);
    }
    return LauncherGameCategory(std::move(category));
}

QList<LauncherGameCategory> categoriesFromJson(const Json *value, const ReadBases &bases)
{
    QList<LauncherGameCategory> categories;
    for (const Json *item : collectionValues(value)) {
        if (auto category = categoryFromJson(item, bases))
            categories.append(std::move(*category));
    }
    return categories;
}

// An object needs a full-size address and is dropped with a thumbnail alone; a missing thumbnail
// is filled with the full-size address. A bare address serves as both, so a picture never lacks
// either.
std::optional<LauncherGameImage> gameImageFromJson(const Json *value, const ReadBases &bases)
{
    if (isObject(value)) {
        const auto original = absoluteUrl(firstPresent(*value, {"originalUrl", "original", "url", "src"}), bases.games);
        if (!original)
            return std::nullopt;
        const auto thumbnail =
            absoluteUrl(firstPresent(*value, {"thumbnailUrl", "thumbnail", "thumbUrl"}), bases.games);
        return LauncherGameImage(*original, thumbnail.value_or(*original),
                                 dateFromMillis(present(*value, "uploadedDate")));
    }
    if (const auto address = absoluteUrl(value, bases.games))
        return LauncherGameImage(*address, *address);
    return std::nullopt;
}

QList<LauncherGameImage> screenshotsFromJson(const Json *value, const ReadBases &bases)
{
    QList<LauncherGameImage> images;
    for (const Json *item : collectionValues(value)) {
        if (auto image = gameImageFromJson(item, bases))
            images.append(std::move(*image));
    }
    return images;
}

std::optional<LauncherGameCreator> creatorFromJson(const Json *value, const std::optional<QString> &creator,
                                                   const ReadBases &bases)
{
    if (!isObject(value))
        return std::nullopt;
    const auto login = asString(present(*value, "login"));
    // Either name is enough: the login from the object or the creator passed in from the game.
    if (!login && !creator)
        return std::nullopt;
    LauncherGameCreator::Fields fields;
    // The creator passed in wins over the object's own id.
    fields.id =
        creator ? *creator : asString(present(*value, "id")).value_or(login.value_or(QStringLiteral("unknown")));
    fields.login = login.value_or(QStringLiteral("Unknown"));
    fields.realName = asString(present(*value, "realName"));
    fields.avatarUrl = absoluteUrl(present(*value, "avatar"), bases.games);
    return LauncherGameCreator(std::move(fields));
}

// There is no test for a host here, unlike in serverFromConnectPayload, so an entry without an
// address still gives a server with its counters.
std::optional<LauncherGameServer> serverFromJson(const QString &key, const Json &value)
{
    LauncherGameServer::Fields server;
    server.id = key;
    if (value.is_string()) {
        // A text value is the whole endpoint, so no separate port is passed and the counters keep
        // their defaults.
        const ServerEndpoint endpoint = serverEndpointFrom(asString(&value), std::nullopt);
        server.host = endpoint.host;
        server.port = endpoint.port;
        return LauncherGameServer(std::move(server));
    }
    if (!value.is_object())
        return std::nullopt;
    auto address =
        firstString({present(value, "ip"), present(value, "host"), present(value, "address"),
                     present(value, "serverIp"), present(value, "serverIP"), present(value, "serverHost"),
                     present(value, "serverAddress"), present(value, "connectIp"), present(value, "connectIP"),
                     present(value, "connectHost"), present(value, "gameServerIp"), present(value, "gameServerHost")});
    // Last resort: the key itself may be the address. The server's id stays the key exactly as it
    // came, untrimmed.
    if (!address && looksLikeEndpoint(key))
        address = key.trimmed();
    const ServerEndpoint endpoint =
        serverEndpointFrom(address, asInt(firstPresent(value, {"port", "serverPort", "gameServerPort"})));
    server.host = endpoint.host;
    server.port = endpoint.port;
    server.onlinePlayers = asInt(firstPresent(value, {"serverOnlinePlayers", "onlinePlayers"})).value_or(0);
    server.slotCount = asInt(firstPresent(value, {"serverSlots", "slots"})).value_or(0);
    server.instance = asInt(present(value, "instance")).value_or(0);
    server.requestId = asString(present(value, "requestId")).value_or(QString());
    return LauncherGameServer(std::move(server));
}

LauncherGameServers serversFromJson(const Json *value)
{
    LauncherGameServers servers;
    // Only an object will do, because the keys are needed as ids and possible addresses; an array
    // gives an empty list.
    if (!isObject(value))
        return servers;
    for (const auto &[key, entry] : value->items()) {
        const QString name = QString::fromStdString(key);
        if (auto server = serverFromJson(name, entry))
            servers.append({name, std::move(*server)});
    }
    return servers;
}

LauncherGameCatalog catalogFromResponse(const Json &reply, const ReadBases &bases)
{
    QList<LauncherGamePtr> games = gamesFromJson(present(reply, "games"), bases);
    QList<LauncherGamePtr> newGames = gamesFromJson(present(reply, "newGames"), bases);
    // The copy has to be made before the return below moves games away. Favourites get no such
    // fallback and may be empty.
    if (newGames.isEmpty())
        newGames = games;
    return LauncherGameCatalog(std::move(games), std::move(newGames), gamesFromJson(present(reply, "favorites"), bases),
                               categoriesFromJson(present(reply, "categories"), bases));
}

std::optional<LauncherGameDetail> detailFromResponse(const Json &reply, const ReadBases &bases)
{
    const auto controlMap = absoluteUrl(present(reply, "controlmap"), bases.games);
    auto game = gameFromJson(present(reply, "game"), bases, controlMap);
    // Without a readable game there is no detail; the control map alone isn't enough.
    if (!game)
        return std::nullopt;
    return LauncherGameDetail(std::make_shared<const LauncherGame>(std::move(*game)));
}

} // namespace velmoro::games_json
