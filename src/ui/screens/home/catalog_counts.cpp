#include "ui/screens/home/catalog_counts.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>

namespace velmoro::catalog_counts {

namespace {

// The categories indexed by each way a game's own category can meet them.
// Two categories are the same by id when both have one, else by address
// when both have one, else by name.
struct CatalogCategoryIndex {
    QHash<QString, QList<int>> byId;            // with an id
    QHash<QString, QList<int>> byUrl;           // with an address, any id
    QHash<QString, QList<int>> byName;          // any
    QHash<QString, QList<int>> noIdByUrl;       // no id, with an address
    QHash<QString, QList<int>> noIdByName;      // no id
    QHash<QString, QList<int>> noUrlByName;     // no address, any id
    QHash<QString, QList<int>> noIdNoUrlByName; // neither

    explicit CatalogCategoryIndex(const QList<LauncherGameCategory> &categories)
    {
        for (int i = 0; i < categories.size(); ++i) {
            const LauncherGameCategory &category = categories[i];
            const QString id = category.id().trimmed();
            const QString url = category.url().trimmed();
            const QString name = category.name().trimmed();
            byName[name].append(i);
            if (!id.isEmpty())
                byId[id].append(i);
            if (!url.isEmpty())
                byUrl[url].append(i);
            else
                noUrlByName[name].append(i);
            if (id.isEmpty()) {
                noIdByName[name].append(i);
                if (!url.isEmpty())
                    noIdByUrl[url].append(i);
                else
                    noIdNoUrlByName[name].append(i);
            }
        }
    }

    // Appends the indexes of the categories `own` is the same as.
    void match(const LauncherGameCategory &own, QVarLengthArray<int, 16> &matched) const
    {
        const auto add = [&matched](const QHash<QString, QList<int>> &index, const QString &key) {
            const auto found = index.constFind(key);
            if (found != index.cend())
                matched.append(found->constData(), found->size());
        };
        const QString id = own.id().trimmed();
        const QString url = own.url().trimmed();
        const QString name = own.name().trimmed();
        if (!id.isEmpty()) {
            add(byId, id);
            if (!url.isEmpty()) {
                add(noIdByUrl, url);
                add(noIdNoUrlByName, name);
            } else {
                add(noIdByName, name);
            }
        } else if (!url.isEmpty()) {
            add(byUrl, url);
            add(noUrlByName, name);
        } else {
            add(byName, name);
        }
    }
};

} // namespace

QList<int> gamesCountsForCategories(const QList<LauncherGamePtr> &games, const QList<LauncherGameCategory> &categories)
{
    const CatalogCategoryIndex index(categories);
    QList<int> counts(categories.size(), 0);
    QVarLengthArray<int, 16> matched;
    for (const LauncherGamePtr &game : games) {
        if (!game)
            continue;
        matched.clear();
        for (const LauncherGameCategory &own : game->categories())
            index.match(own, matched);
        // A game counts once per category, however many of its own match it.
        std::sort(matched.begin(), matched.end());
        const auto end = std::unique(matched.begin(), matched.end());
        for (auto it = matched.begin(); it != end; ++it)
            ++counts[*it];
    }
    return counts;
}

} // namespace velmoro::catalog_counts
