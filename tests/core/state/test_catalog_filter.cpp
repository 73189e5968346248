/*
 * Checks how a games catalogue is keyed, merged, searched and counted, using small values built in
 * memory. The helpers build categories and games, then reduce results to lists of ids or names, so
 * a single comparison covers both content and order. Where a slot has a twin ending in _data, Qt
 * Test runs the twin first and then calls the slot once per row. Each test builds its own values,
 * so none depends on another having run.
 */
#include "core/state/catalog_filter.h"

#include <QTest>

using namespace velmoro;
namespace cf = velmoro::catalog_filter;

namespace {

// Takes the name before the url, so a test that needs no url can leave it out. The designated
// initialisers below must follow the order in which the fields are declared, hence id, url, name.
LauncherGameCategory category(const QString &id, const QString &name, const QString &url = {})
{
    return LauncherGameCategory({.id = id, .url = url, .name = name});
}

LauncherGamePtr game(const QString &id, const QString &title, QList<LauncherGameCategory> categories = {},
                     const QString &description = {})
{
    LauncherGame::Fields fields;
    fields.id = id;
    fields.title = title;
    fields.description = description;
    fields.categories = std::move(categories);
    return std::make_shared<const LauncherGame>(std::move(fields));
}

// Keeps the order of the games, so a comparison also fails when the right games come back in the
// wrong order.
QStringList idsOf(const QList<LauncherGamePtr> &games)
{
    QStringList ids;
    for (const LauncherGamePtr &g : games)
        ids << g->id();
    return ids;
}

QStringList namesOf(const QList<LauncherGameCategory> &categories)
{
    QStringList names;
    for (const LauncherGameCategory &c : categories)
        names << c.name();
    return names;
}

// Two categories of two games and a server-only category nobody carries.
struct Catalogue {
    LauncherGameCategory racing = category(QStringLiteral("racing"), QStringLiteral("Racing"));
    LauncherGameCategory puzzles = category(QStringLiteral("puzzle"), QStringLiteral("Puzzles"));
    LauncherGameCategory empty = category(QStringLiteral("empty"), QStringLiteral("Nobody"));
    // Must stay below the categories: members are initialised in declaration order, and these
    // games copy racing and puzzles. g3 carries both, so it counts once for each.
    QList<LauncherGamePtr> games{
        game(QStringLiteral("g1"), QStringLiteral("Sky Drift"), {racing}),
        game(QStringLiteral("g2"), QStringLiteral("Block Town"), {puzzles}, QStringLiteral("build and solve")),
        game(QStringLiteral("g3"), QStringLiteral("Turbo Blocks"), {racing, puzzles}),
    };
};

} // namespace

class CatalogFilterTest : public QObject {
    Q_OBJECT
private slots:
    void keysAndSameness_data()
    {
        // Column names and types must match the QFETCH calls in the slot of the same name, or the
        // fetch aborts the test.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        // The id is trimmed and beats the url and name that are also present: " 7 " becomes
        // "id:7".
        QTest::newRow("id wins") << " 7 "
                                 << "u"
                                 << "n"
                                 << "id:7";
        // An id of spaces alone counts as missing, so the trimmed url is used.
        QTest::newRow("blank id gives url") << "  "
                                            << " /c/x "
                                            << "n"
                                            << "url:/c/x";
        QTest::newRow("name last") << ""
                                   << ""
                                   << " Racing "
                                   << "name:Racing";
        QTest::newRow("nothing at all is still a key") << ""
                                                       << ""
                                                       << ""
                                                       << "name:";
    }
    void keysAndSameness()
    {
        QFETCH(QString, id);
        QFETCH(QString, url);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(cf::categoryKey(category(id, name, url)), key);
    }

    void sameCategoryRules()
    {
        // No category at all matches nothing.
        QVERIFY(!cf::sameCategory(category("a", "A"), std::nullopt));
        QVERIFY(cf::sameCategory(category("a", "One"), category(" a ", "Two")));     // same id, other names
        QVERIFY(!cf::sameCategory(category("a", "X"), category("b", "X")));          // ids decide
        QVERIFY(cf::sameCategory(category("", "X", "/u"), category("", "Y", "/u"))); // urls when ids are blank
        QVERIFY(!cf::sameCategory(category("", "Racing"), category("", "racing")));  // names are case-sensitive
    }

    void mergeKeepsTheFirstSeen()
    {
        const QList<LauncherGameCategory> server{category("r", "Server racing"), category("", "Cosy")};
        const QList<LauncherGamePtr> games{
            game("g1", "A", {category("r", "Game racing"), category("", "cosy"), category("p", "Puzzles")}),
            game("g2", "B", {category("p", "Again"), category("", "Cosy")}),
        };
        // Server entries lead, then new ones in game order. "Game racing" loses to the server's
        // entry with id r, and "Again" to g1's entry with id p. "cosy" stays beside "Cosy" because
        // names differing in case are different categories.
        QCOMPARE(namesOf(cf::mergedCategories(server, games)),
                 (QStringList{"Server racing", "Cosy", "cosy", "Puzzles"}));
    }

    void findByKeySurvivesReplacedValues()
    {
        const QList<LauncherGameCategory> before{category("r", "Racing")};
        const QList<LauncherGameCategory> after{category("p", "Puzzles"), category("r", "Racing v2")};
        QVERIFY(!cf::findCategoryByKey(before, std::nullopt));
        QVERIFY(!cf::findCategoryByKey(before, QString()));
        // The key is made from the id, so it still finds the category after a rename and a move to
        // second place.
        QCOMPARE(cf::findCategoryByKey(after, QStringLiteral("id:r"))->name(), QStringLiteral("Racing v2"));
        QVERIFY(!cf::findCategoryByKey({category("p", "Puzzles")}, QStringLiteral("id:r")));
    }

    void filteredGames_data()
    {
        QTest::addColumn<QString>("selected"); // a category id, or "" for all
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("everything") << ""
                                    << "" << QStringList{"g1", "g2", "g3"};
        QTest::newRow("spaces only count as empty") << "racing"
                                                    << "   " << QStringList{"g1", "g3"};
        QTest::newRow("capitals find lower case") << ""
                                                  << "SKY" << QStringList{"g1"};
        // No title contains "puzzles"; g2 and g3 match through the category they carry.
        QTest::newRow("a category's name finds its games") << ""
                                                           << "puzzles" << QStringList{"g2", "g3"};
        QTest::newRow("description counts") << ""
                                            << "solve" << QStringList{"g2"};
        // "blocks" is in "Turbo Blocks" but not in "Block Town", which leaves only g3.
        QTest::newRow("category and query combine") << "puzzle"
                                                    << "blocks" << QStringList{"g3"};
        // "Block Town" matches the query but is not a racing game, so the category rules it out.
        QTest::newRow("no match") << "racing"
                                  << "town" << QStringList{};
    }
    void filteredGames()
    {
        QFETCH(QString, selected);
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        const Catalogue c;
        // Stays empty for a selected value not handled below, which means every category; a row
        // using another id needs its own branch.
        std::optional<LauncherGameCategory> pick;
        if (selected == "racing")
            pick = c.racing;
        else if (selected == "puzzle")
            pick = c.puzzles;
        QCOMPARE(idsOf(cf::filteredGames(c.games, pick, QStringLiteral("en"), query)), ids);
    }

    void categoriesShownAndCounted()
    {
        const Catalogue c;
        // The server's list comes first, giving Nobody, Racing, Puzzles.
        const QList<LauncherGameCategory> all = cf::mergedCategories({c.empty}, c.games);
        QCOMPARE(cf::gamesCountForCategory(c.games, c.racing), 2);
        QCOMPARE(cf::gamesCountForCategory(c.games, c.empty), 0);
        // A category nobody carries shows only while it is the selected one.
        QCOMPARE(namesOf(cf::visibleCategories(all, c.games, std::nullopt)), (QStringList{"Racing", "Puzzles"}));
        // The selected empty category keeps its place in the list rather than being added at the
        // end.
        QCOMPARE(namesOf(cf::visibleCategories(all, c.games, c.empty)), (QStringList{"Nobody", "Racing", "Puzzles"}));
        QCOMPARE(namesOf(cf::filteredCategories(all, "en", "  ")), namesOf(all));
        // Part of a name is enough, in either case.
        QCOMPARE(namesOf(cf::filteredCategories(all, "en", "PUZ")), (QStringList{"Puzzles"}));
        QVERIFY(cf::filteredCategories(all, "en", "zzz-none").isEmpty());
    }
};

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(CatalogFilterTest)
#include "test_catalog_filter.moc"
