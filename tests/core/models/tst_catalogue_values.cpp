/*
 * Checks the value types of the catalogue: texts and numbers of enumerations, server endpoints,
 * localized names, the comparison of categories, and the status of versions and games. Objects are
 * built in one step from named fields, so a test sets just the fields it is about, and then asks
 * the object for a derived answer. Tests with many cases keep them as rows in a _data slot. No
 * test depends on another, and the macro at the end hands the class to the common runner.
 */
#include "test_registry.h"

#include "core/models/download_status.h"
#include "core/models/game_status.h"
#include "core/models/launcher_friend_relationship.h"
#include "core/models/launcher_game.h"
#include "core/models/messenger_message_kind.h"

#include <QTest>

using namespace velmoro;

namespace {

// Keys go in exactly as written. The rows spell them in upper case and ask with codes in other
// cases, so matching the case is left to the lookup under test.
TranslationMap translations(std::initializer_list<std::pair<QString, QString>> entries)
{
    TranslationMap map;
    for (const auto &[key, value] : entries) {
        map.insert(key, value);
    }
    return map;
}

// Sets just the three fields that the comparison tests vary; the others keep their defaults.
LauncherGameCategory category(const QString &id, const QString &url, const QString &name)
{
    return LauncherGameCategory({.id = id, .url = url, .name = name});
}

} // namespace

class CatalogueValuesTest : public QObject {
    Q_OBJECT

private slots:
    void enumerationTexts()
    {
        QCOMPARE(toText(DownloadStatus::failed), QStringLiteral("DownloadStatus.failed"));
        QCOMPARE(toText(DownloadStatus::cancelled), QStringLiteral("DownloadStatus.cancelled"));
        QCOMPARE(toText(GameStatus::updateRequired), QStringLiteral("GameStatus.updateRequired"));
        QCOMPARE(toText(LauncherFriendRelationship::self), QStringLiteral("LauncherFriendRelationship.self"));
        QCOMPARE(toText(MessengerMessageKind::gameInvite), QStringLiteral("MessengerMessageKind.gameInvite"));
        // Screens pick labels by position.
        QCOMPARE(int(DownloadStatus::cancelled), 6);
        // These numbers move when an enumerator is inserted or reordered ahead of the one named,
        // which is what the checks are there to catch.
        QCOMPARE(int(GameStatus::unavailable), 3);
        QCOMPARE(int(LauncherFriendRelationship::self), 4);
    }

    void endpoint_data()
    {
        QTest::addColumn<std::optional<QString>>("host");
        QTest::addColumn<std::optional<int>>("port");
        QTest::addColumn<std::optional<QString>>("endpoint");
        // The blanks around the address are deliberate: each row that uses this host also checks
        // that the endpoint is trimmed.
        const std::optional<QString> host(QStringLiteral(" 10.0.0.5 "));
        QTest::newRow("host and port") << host << std::optional<int>(25565) << std::optional<QString>("10.0.0.5:25565");
        // A port of zero, a negative one and none at all are treated alike: the endpoint is the
        // host alone, without a colon.
        QTest::newRow("port 0") << host << std::optional<int>(0) << std::optional<QString>("10.0.0.5");
        QTest::newRow("negative port") << host << std::optional<int>(-1) << std::optional<QString>("10.0.0.5");
        QTest::newRow("no port") << host << std::optional<int>() << std::optional<QString>("10.0.0.5");
        // Without a usable host there is no endpoint, even with a valid port. A host of blanks
        // counts as empty because it is trimmed first.
        QTest::newRow("empty host") << std::optional<QString>("") << std::optional<int>(25565)
                                    << std::optional<QString>();
        QTest::newRow("blank host") << std::optional<QString>("  ") << std::optional<int>(1)
                                    << std::optional<QString>();
        QTest::newRow("no host") << std::optional<QString>() << std::optional<int>(1) << std::optional<QString>();
    }
    void endpoint()
    {
        QFETCH(std::optional<QString>, host);
        QFETCH(std::optional<int>, port);
        QFETCH(std::optional<QString>, endpoint);
        const LauncherGameServer server({.id = QStringLiteral("s"), .host = host, .port = port});
        QCOMPARE(server.endpoint(), endpoint);
    }

    void localizedLookup_data()
    {
        QTest::addColumn<TranslationMap>("map");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        const auto enUk = translations({{"EN", "English"}, {"UK", "Українська"}});
        // Neither language has an entry for the region, so the lookup falls back to the part
        // before the separator: en-US finds EN, and uk_UA finds UK although it is written with an
        // underscore.
        QTest::newRow("primary subtag") << enUk << "en-US"
                                        << "English";
        QTest::newRow("underscore subtag") << enUk << "uk_UA"
                                           << "Українська";
        // Both entries would fit pt-br. The whole tag has to be tried before its first part, or
        // the answer would be "pt".
        QTest::newRow("whole tag first") << translations({{"PT", "pt"}, {"PT-BR", "br"}}) << "pt-br"
                                         << "br";
        QTest::newRow("only region entry") << translations({{"EN-US", "US"}}) << "en-US"
                                           << "US";
        // With no fitting entry, the plain name set in the test body is the answer.
        QTest::newRow("no entry") << enUk << "de"
                                  << "Name";
        QTest::newRow("no translations") << TranslationMap() << "en"
                                         << "Name";
        // An entry that exists decides even when its text is empty; the plain name does not step
        // in.
        QTest::newRow("present but empty") << translations({{"EN", ""}}) << "en"
                                           << "";
    }
    void localizedLookup()
    {
        QFETCH(TranslationMap, map);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        const LauncherGameCategory c({.id = QStringLiteral("1"),
                                      .url = QStringLiteral("u"),
                                      .name = QStringLiteral("Name"),
                                      .translatedName = map});
        QCOMPARE(c.localizedName(code), expected);
    }

    void descriptionFallbacks()
    {
        // A game without any text gives an empty string. The comparison does not tell a null
        // QString from an empty one.
        const LauncherGame bare({.id = QStringLiteral("g")});
        QCOMPARE(bare.localizedFullDescription(QStringLiteral("en")), QString());
        const LauncherGame game({.id = QStringLiteral("g"),
                                 .description = QStringLiteral("general"),
                                 .smallDescription = QStringLiteral("short"),
                                 .translatedFullDescription = translations({{"UK", "повний"}})});
        QCOMPARE(game.localizedFullDescription(QStringLiteral("uk")), QStringLiteral("повний"));
        // Only Ukrainian has a full translation, so English falls back to the general description.
        // The small description falls back to its own untranslated text, not to the general one.
        QCOMPARE(game.localizedFullDescription(QStringLiteral("en")), QStringLiteral("general"));
        QCOMPARE(game.localizedSmallDescription(QStringLiteral("en")), QStringLiteral("short"));
    }

    void categorySameness_data()
    {
        QTest::addColumn<QStringList>("a"); // id, url, name
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<bool>("same");
        // The first field that both sides have filled decides, in the order id, url, name. Here
        // the trimmed ids are equal, so the different urls and names do not matter.
        QTest::newRow("ids trimmed") << QStringList{" 7 ", "x", "A"} << QStringList{"7", "y", "B"} << true;
        // Two filled ids that differ settle the matter, although url and name are equal.
        QTest::newRow("ids differ, urls equal") << QStringList{"7", "u", "A"} << QStringList{"8", "u", "A"} << false;
        QTest::newRow("one id empty: by url") << QStringList{"7", "u", "A"} << QStringList{"", "u", "B"} << true;
        // One side lacks the url and the other the id, so neither pair can be compared and the
        // trimmed names decide.
        QTest::newRow("one url empty: by name") << QStringList{"7", "", " A "} << QStringList{"", "v", "A"} << true;
        QTest::newRow("names differ") << QStringList{"", "", "A"} << QStringList{"", "", "B"} << false;
    }
    void categorySameness()
    {
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);
        QFETCH(bool, same);
        QCOMPARE(category(a[0], a[1], a[2]).isSameCategory(category(b[0], b[1], b[2])), same);
        // Asked the other way round as well, because the answer must not depend on which category
        // is the receiver.
        QCOMPARE(category(b[0], b[1], b[2]).isSameCategory(category(a[0], a[1], a[2])), same);
    }

    void categorySamenessIsNotTransitive()
    {
        // The category without an id matches both others by name, while those two are told apart
        // by their ids 1 and 2. Grouping by this comparison can therefore depend on the order of
        // the input, and it cannot serve as an equality for hashing.
        const auto a = category("1", "", "Shared");
        const auto b = category("", "", "Shared");
        const auto c = category("2", "", "Shared");
        QVERIFY(a.isSameCategory(b) && b.isSameCategory(c));
        QVERIFY(!a.isSameCategory(c));
    }

    void versionDevelopment()
    {
        // With neither a status nor the production flag a version counts as development. Status 10
        // alone lifts that, and so does the flag alone.
        QVERIFY(!LauncherGameVersion({.name = "1", .status = 10}).isDevelopment());
        QVERIFY(LauncherGameVersion({.name = "1", .status = 2}).isDevelopment());
        QVERIFY(LauncherGameVersion({.name = "1"}).isDevelopment());
        QVERIFY(!LauncherGameVersion({.name = "1", .isProduction = true}).isDevelopment());
    }

    void hiddenGamesAreUnavailableAndCopiesKeepFields()
    {
        // Being private or being unpublished is enough on its own to override the ready status
        // that was passed in.
        QCOMPARE(LauncherGame({.id = "g", .status = GameStatus::ready, .isPrivate = true}).status(),
                 GameStatus::unavailable);
        QCOMPARE(LauncherGame({.id = "g", .status = GameStatus::ready, .published = false}).status(),
                 GameStatus::unavailable);
        const LauncherGame game({.id = "g", .title = "Title", .favorites = 3, .accessRole = "owner"});
        // Only the number of favourites changes, from 3 to 4; title and role have to come over
        // from the source object.
        const auto copy = game.copyWith(4);
        QCOMPARE(copy.favorites(), qint64(4));
        QCOMPARE(copy.title(), QStringLiteral("Title"));
        QCOMPARE(copy.accessRole(), QStringLiteral("owner"));
    }
};

// Defines a static object whose constructor adds the factory before main runs. The macro pastes
// the class name into a variable name, so it takes a plain name without a namespace.
VELMORO_REGISTER_TEST(CatalogueValuesTest);
#include "tst_catalogue_values.moc"
