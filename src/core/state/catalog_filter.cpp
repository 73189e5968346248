/*
 * Decides which categories and games the catalogue shows for a search text and a selected
 * category. Categories are identified in two ways: a prefixed string key removes duplicates and
 * finds a remembered category again, while a field-by-field comparison matches games to
 * categories. Searching joins the texts of a game or category into one normalized string and looks
 * for the normalized query inside it. No state is kept between calls, so each result depends on
 * the arguments alone.
 */
#include "core/state/catalog_filter.h"

#include <QSet>
#include <QStringList>

namespace velmoro::catalog_filter {

// Applied to the query and to the searched text alike, which makes matching ignore case. Spaces
// inside the text stay: "  Chess Club " becomes "chess club".
QString normalizeSearch(const QString &text)
{
    return text.trimmed().toLower();
}

// The prefix keeps the kinds of key apart, so a category with id "rpg" ("id:rpg") does not collide
// with one that has only the url "rpg" ("url:rpg").
QString categoryKey(const LauncherGameCategory &category)
{
    const QString id = category.id().trimmed();
    if (!id.isEmpty())
        return QStringLiteral("id:") + id;
    const QString url = category.url().trimmed();
    if (!url.isEmpty())
        return QStringLiteral("url:") + url;
    return QStringLiteral("name:") + category.name().trimmed();
}

// Compares by the first field that both sides have filled in, so it can match where the keys
// differ: id "7" with url "rpg" equals a category with no id and url "rpg", though their keys are
// "id:7" and "url:rpg". Two different ids settle it as unequal, whatever the urls say.
bool sameCategory(const LauncherGameCategory &a, const std::optional<LauncherGameCategory> &b)
{
    if (!b)
        return false;
    const QString idA = a.id().trimmed();
    const QString idB = b->id().trimmed();
    if (!idA.isEmpty() && !idB.isEmpty())
        return idA == idB;
    const QString urlA = a.url().trimmed();
    const QString urlB = b->url().trimmed();
    if (!urlA.isEmpty() && !urlB.isEmpty())
        return urlA == urlB;
    return a.name().trimmed() == b->name().trimmed();
}

// Expects a key made by categoryKey, prefix included. The result is a copy, and nullopt also
// covers a key whose category is no longer in the list.
std::optional<LauncherGameCategory> findCategoryByKey(const QList<LauncherGameCategory> &categories,
                                                      const std::optional<QString> &key)
{
    if (!key || key->isEmpty())
        return std::nullopt;
    for (const LauncherGameCategory &category : categories) {
        if (categoryKey(category) == *key)
            return category;
    }
    return std::nullopt;
}

QList<LauncherGameCategory> mergedCategories(const QList<LauncherGameCategory> &serverCategories,
                                             const QList<LauncherGamePtr> &games)
{
    QList<LauncherGameCategory> merged;
    QSet<QString> seen;
    const auto take = [&](const LauncherGameCategory &category) {
        const QString key = categoryKey(category);
        if (seen.contains(key))
            return;
        seen.insert(key);
        merged.append(category);
    };
    for (const LauncherGameCategory &category : serverCategories)
        take(category);
    for (const LauncherGamePtr &game : games) {
        if (!game)
            continue;
        for (const LauncherGameCategory &category : game->categories())
            take(category);
    }
    return merged;
}

namespace {

// Stops at the first match, so a game that lists a category twice still counts once in
// gamesCountForCategory.
bool catalogFilterGameHasCategory(const LauncherGame &game, const LauncherGameCategory &category)
{
    for (const LauncherGameCategory &own : game.categories()) {
        if (sameCategory(own, category))
            return true;
    }
    return false;
}

} // namespace

int gamesCountForCategory(const QList<LauncherGamePtr> &games, const LauncherGameCategory &category)
{
    int count = 0;
    for (const LauncherGamePtr &game : games) {
        if (game && catalogFilterGameHasCategory(*game, category))
            ++count;
    }
    return count;
}

// Category texts are included, so searching for a category's name also finds its games. The parts
// are joined with spaces, which lets a query span two neighbouring fields: id "12" and title
// "Chess" match "12 ch".
QString gameSearchText(const LauncherGame &game, const QString &language)
{
    QStringList parts{game.id(),
                      game.title(),
                      game.url().value_or(QString()),
                      game.description(),
                      game.localizedSmallDescription(language),
                      game.localizedFullDescription(language)};
    for (const LauncherGameCategory &category : game.categories()) {
        parts << category.id() << category.url() << category.localizedName(language)
              << category.localizedDescription(language);
    }
    return normalizeSearch(parts.join(QLatin1Char(' ')));
}

QString categorySearchText(const LauncherGameCategory &category, const QString &language)
{
    const QStringList parts{category.id(),
                            category.url(),
                            category.name(),
                            category.description(),
                            category.localizedName(language),
                            category.localizedDescription(language)};
    return normalizeSearch(parts.join(QLatin1Char(' ')));
}

QList<LauncherGameCategory> filteredCategories(const QList<LauncherGameCategory> &categories, const QString &language,
                                               const QString &query)
{
    const QString needle = normalizeSearch(query);
    // A blank query means no filter, so the list comes back whole.
    if (needle.isEmpty())
        return categories;
    QList<LauncherGameCategory> shown;
    for (const LauncherGameCategory &category : categories) {
        if (categorySearchText(category, language).contains(needle))
            shown.append(category);
    }
    return shown;
}

// A game must pass both the category and the query; a missing selection or a blank query lifts
// that condition. Null entries are dropped even when neither applies.
QList<LauncherGamePtr> filteredGames(const QList<LauncherGamePtr> &games,
                                     const std::optional<LauncherGameCategory> &selected, const QString &language,
                                     const QString &query)
{
    const QString needle = normalizeSearch(query);
    QList<LauncherGamePtr> shown;
    for (const LauncherGamePtr &game : games) {
        if (!game)
            continue;
        // Tested before the query, so the search text is built only for games in the selected
        // category.
        if (selected && !catalogFilterGameHasCategory(*game, *selected))
            continue;
        if (!needle.isEmpty() && !gameSearchText(*game, language).contains(needle))
            continue;
        shown.append(game);
    }
    return shown;
}

QList<LauncherGameCategory> visibleCategories(const QList<LauncherGameCategory> &categories,
                                              const QList<LauncherGamePtr> &games,
                                              const std::optional<LauncherGameCategory> &selected)
{
    QList<LauncherGameCategory> visible;
    for (const LauncherGameCategory &category : categories) {
        // The selected category stays even with no games, so it does not vanish from under the
        // player. With nothing selected, sameCategory returns false and the count alone decides.
        if (gamesCountForCategory(games, category) > 0 || sameCategory(category, selected))
            visible.append(category);
    }
    return visible;
}

} // namespace velmoro::catalog_filter
