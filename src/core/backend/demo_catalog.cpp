/*
 * Builds a fixed catalogue from a table of seed rows, without any request. demoGame turns a row
 * into a LauncherGame, taking its category from DemoCatalog::categories() by position, and
 * demoGames keeps the finished list for the life of the process. The catalogue, the details and
 * the id check all work on that one list, so catalogues and details share the same game objects.
 * The order of both the seeds and the categories carries meaning, since rows are picked by index.
 */
#include "core/backend/demo_catalog.h"

#include "core/backend/backend_config.h"

namespace velmoro {

namespace {

// Fixed hosts: the demonstration values never follow the build's addresses.
const QString kWebSite = QString::fromLatin1(builtin_hosts::webSite);
const QString kGameImages = QStringLiteral("https://media.velmoro.net");

// Rows are filled by position, so a new member needs a value at the same place in each row.
struct DemoGameSeed {
    const char *id, *title, *description, *version;
    GameStatus status;
    int sizeMb, online, favorites;
    const char *lastPlayed, *small, *full;
    // categoryIndex is a position in categories(), not a category id: the first row has 0, which
    // leads to the category with id "2". screenshot is the number in the picture's file name.
    int categoryIndex, screenshot;
    const char *versionDescription;
    int serverOnline, serverSlots, visits;
};

// detail() falls back to the first row, and demoGames() names the rows one by one, so a new row
// has to be added there as well.
const DemoGameSeed kSeeds[] = {
    {"survival", "Velmoro Survival", "Stable multiplayer realm with persistent progression.", "1.20.4",
     GameStatus::ready, 1840, 428, 1240, "Today", "Stable multiplayer realm.",
     "Stable multiplayer realm with persistent progression and daily events.", 0, 1, "Stable launcher demo version.",
     428, 500, 8320},
    {"sky", "Velmoro Sky", "Island economy, seasonal quests, and ranked events.", "1.20.2", GameStatus::updateRequired,
     1320, 196, 823, "Yesterday", "Island economy and seasonal quests.",
     "Island economy, seasonal quests, ranked events, and cooperative goals.", 1, 2, "Sky patch demo version.", 196,
     250, 5180},
    {"creative", "Velmoro Creative", "Creative plots with shared build tools and snapshots.", "1.19.4",
     GameStatus::installing, 860, 84, 512, "Not played", "Creative plots and shared tools.",
     "Creative plots with shared build tools, snapshots, and team spaces.", 2, 3, "Creative demo version.", 84, 150,
     3410},
};

// The icon is found by id, not by url: "2" gives /assets/icons/gameCategories/2.avif.
LauncherGameCategory category(const char *id, const char *url, const char *name, const char *description)
{
    LauncherGameCategory::Fields fields;
    fields.id = QString::fromLatin1(id);
    fields.url = QString::fromLatin1(url);
    fields.name = QString::fromLatin1(name);
    fields.description = QString::fromLatin1(description);
    fields.imageUrl = kWebSite + QStringLiteral("/assets/icons/gameCategories/") + fields.id + QStringLiteral(".avif");
    return LauncherGameCategory(std::move(fields));
}

LauncherGameServers demoServers(int online, int slotCount)
{
    LauncherGameServer::Fields server;
    server.id = QStringLiteral("1");
    server.onlinePlayers = online;
    server.slotCount = slotCount;
    return {{QStringLiteral("1"), LauncherGameServer(std::move(server))}};
}

LauncherGamePtr demoGame(const DemoGameSeed &seed)
{
    LauncherGame::Fields game;
    game.id = QString::fromLatin1(seed.id);
    game.title = QString::fromLatin1(seed.title);
    game.description = QString::fromLatin1(seed.description);
    game.version = QString::fromLatin1(seed.version);
    game.status = seed.status;
    game.installedSizeMb = seed.sizeMb;
    game.onlinePlayers = seed.online;
    game.favorites = seed.favorites;
    game.lastPlayedLabel = QString::fromLatin1(seed.lastPlayed);
    game.smallDescription = QString::fromLatin1(seed.small);
    game.fullDescription = QString::fromLatin1(seed.full);
    // The index must fall within the category list; at() has no fallback.
    game.categories = {DemoCatalog::categories().at(seed.categoryIndex)};
    const QString number = QString::number(seed.screenshot);
    game.screenshots = {
        LauncherGameImage(kGameImages + QStringLiteral("/screens/originals/") + number + QStringLiteral(".png"),
                          kGameImages + QStringLiteral("/screens/thumbnails/") + number + QStringLiteral(".png"))};
    LauncherGameVersion::Fields version;
    // Reads the field set above, so the game and its version show the same text.
    version.name = game.version;
    version.description = QString::fromLatin1(seed.versionDescription);
    version.isProduction = true;
    game.mainVersion = LauncherGameVersion(std::move(version));
    game.creator = QStringLiteral("demo");
    game.creatorInfo =
        LauncherGameCreator({QStringLiteral("demo"), QStringLiteral("Velmoro"), std::nullopt, std::nullopt});
    game.servers = demoServers(seed.serverOnline, seed.serverSlots);
    game.visits = seed.visits;
    game.controlMapUrl = kWebSite + QStringLiteral("/controlmap/default.joy.json");
    return std::make_shared<const LauncherGame>(std::move(game));
}

const QList<LauncherGamePtr> &demoGames()
{
    // Initialised once, on the first call, and this reaches categories(), which must therefore
    // never call back here.
    static const QList<LauncherGamePtr> games = {demoGame(kSeeds[0]), demoGame(kSeeds[1]), demoGame(kSeeds[2])};
    return games;
}

} // namespace

// Moving an entry changes the categories of the games, which refer to them by position.
QList<LauncherGameCategory> DemoCatalog::categories()
{
    static const QList<LauncherGameCategory> list = {
        category("2", "survival", "Survival", "Persistent worlds, progression, and long-running realms."),
        category("6", "sky", "Sky", "Island economy and seasonal challenges."),
        category("7", "creative", "Creative", "Shared plots and building tools."),
    };
    return list;
}

LauncherGameCatalog DemoCatalog::catalog()
{
    const QList<LauncherGamePtr> &games = demoGames();
    // The lists hold shared pointers: the survival game stands in all three but exists once.
    return LauncherGameCatalog(games, {games[2], games[1], games[0]}, {games[0]}, categories());
}

bool DemoCatalog::hasGame(const QString &id)
{
    for (const LauncherGamePtr &game : demoGames())
        if (game->id() == id)
            return true;
    return false;
}

// An unknown id still gives a complete game, so ask hasGame() first when the difference matters.
LauncherGameDetail DemoCatalog::detail(const QString &id)
{
    for (const LauncherGamePtr &game : demoGames()) {
        if (game->id() == id)
            return LauncherGameDetail(game);
    }
    return LauncherGameDetail(demoGames().first());
}

} // namespace velmoro
