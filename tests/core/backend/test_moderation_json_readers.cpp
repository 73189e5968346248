// Moderation readers: key chains of a review, its dates, change lists, developer,
// content counts, and the launch descriptor that must match its review.
#include "test_moderation_json_readers.h"

#include "core/backend/moderation_json_readers.h"

#include <QTest>

using namespace velmoro;
namespace mj = velmoro::moderation_json;
using Json = nlohmann::ordered_json;

namespace {

// Parses the literal and passes it straight to the reader, so a case spells out just the keys it
// is about. Malformed text makes Json::parse throw, which a case cannot mistake for an empty
// review. fallbackId stands for an id that comes from outside the JSON.
ModerationReview review(const char *json, std::optional<QString> fallbackId = std::nullopt)
{
    return mj::reviewFromJson(Json::parse(json), fallbackId);
}

// Flattens the changes to "field|before|after" in list order, so one comparison covers names,
// values and order. An empty side leaves nothing between the bars, as in "name||New".
QStringList entries(const ModerationReview &r)
{
    QStringList out;
    for (const auto &e : r.changes()) {
        out << e.field() + u'|' + e.before() + u'|' + e.after();
    }
    return out;
}

} // namespace

void ModerationJsonReadersTest::emptyVersionIdTakesTheFallbackNotTheLaterKeys()
{
    // "versionId" is present but empty, which ends the key chain: "id" is passed over and the
    // fallback is taken, trimmed from " key-1 " to "key-1".
    const auto r = review(R"j({"versionId": "", "id": "v-9", "gameId": "g"})j", QStringLiteral(" key-1 "));
    QCOMPARE(r.versionId(), QStringLiteral("key-1"));
    // With "versionId" absent rather than empty, the chain does go on, here down to the nested
    // gameVersion.id.
    QCOMPARE(review(R"j({"gameVersion": {"id": "v-2"}})j").versionId(), QStringLiteral("v-2"));
    // The text "null" counts as no value, and without a fallback the id stays empty.
    QCOMPARE(review(R"j({"versionId": "null"})j").versionId(), QString());
}

void ModerationJsonReadersTest::submissionDates_data()
{
    // Holds raw JSON rather than a plain value: the row with inner quotes reaches the reader as a
    // string, the others as numbers.
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("millis"); // -1: none
    // This row and the next name the same instant in two units, so the reader has to tell seconds
    // from milliseconds by magnitude.
    QTest::newRow("seconds") << "1709769600" << qint64(1709769600000);
    QTest::newRow("milliseconds") << "1709769600000" << qint64(1709769600000);
    QTest::newRow("zero") << "0" << qint64(-1);
    QTest::newRow("negative") << "-3" << qint64(-1);
    // 01:00 at +01:00 is midnight UTC, the instant of the two rows above. Ignoring the offset
    // would be an hour out.
    QTest::newRow("iso with zone") << "\"2024-03-07T01:00:00+01:00\"" << qint64(1709769600000);
    // Fits a 64-bit integer but lies outside the dates accepted, so the result must be no date,
    // not one wrapped round by overflow.
    QTest::newRow("beyond any time") << "9e18" << qint64(-1);
}
void ModerationJsonReadersTest::submissionDates()
{
    QFETCH(QString, value);
    QFETCH(qint64, millis);
    // The value is spliced in without added quotes, which keeps the JSON type chosen by the row.
    const auto r = review(("{\"submittedAt\": " + value + "}").toUtf8().constData());
    if (millis < 0) {
        QVERIFY(!r.submittedAt());
    } else {
        QVERIFY(r.submittedAt());
        QCOMPARE(r.submittedAt()->toMSecsSinceEpoch(), millis);
        // Comparing milliseconds says nothing about the time spec, so local time is checked on its
        // own.
        QCOMPARE(r.submittedAt()->timeSpec(), Qt::LocalTime);
    }
}

void ModerationJsonReadersTest::changesFromSnapshots()
{
    const auto r = review(R"j({
    "baseSnapshot": {"name": "A", "icon": {"url": "http://i/1.png", "w": 1}},
    "snapshot": {"name": "B"}})j");
    // The icon is gone from the new snapshot, which gives a change with an empty "after" side. A
    // value that is an object is written as compact JSON with its keys in their original order.
    QCOMPARE(entries(r), (QStringList{"name|A|B", R"j(icon|{"url":"http://i/1.png","w":1}|)j"}));
    // An empty new snapshot yields no changes at all, although "name" is missing from it. Compare
    // the icon above, which counts as removed because that snapshot has other content.
    QVERIFY(review(R"j({"baseSnapshot": {"name": "A"}, "snapshot": {}})j").changes().isEmpty());
    // Reals keep their decimal point, so 1 and 1.0 differ.
    const auto reals = review(R"j({"baseSnapshot": {"published": 1}, "snapshot": {"published": 1.0}})j");
    QCOMPARE(entries(reals), QStringList{"published|1|1.0"});
}

void ModerationJsonReadersTest::explicitChanges()
{
    // A plain value under a field name is the new value; nothing tells the old one, so "before" is
    // empty.
    QCOMPARE(entries(review(R"j({"changes": {"name": "New"}})j")), QStringList{"name||New"});
    // In a list item "key" names the field, but "old" and "new" are not taken as its sides: the
    // change is kept with both empty.
    QCOMPARE(entries(review(R"j({"changes": [{"key": "title", "old": "a", "new": "b"}]})j")), QStringList{"title||"});
    // The same reader finds changes nested under "diff". In the object form "old" does fill the
    // "before" side.
    QCOMPARE(entries(review(R"j({"diff": {"changes": {"price": {"old": 1, "to": 2.5}}}})j")),
             QStringList{"price|1|2.5"});
    // An object without an "after" side is the new value as a whole.
    QCOMPARE(entries(review(R"j({"changes": {"meta": {"from": "x"}}})j")), QStringList{R"j(meta|x|{"from":"x"})j"});
    // Unnamed items are skipped; an empty explicit list falls back to the snapshots.
    QCOMPARE(entries(review(R"j({"changes": [{"name": "null", "to": 1}, 3, {"field": " f ", "to": true}]})j")),
             QStringList{"f||true"});
    QCOMPARE(entries(review(R"j({"changes": [], "baseSnapshot": {"name": "A"}, "snapshot": {"name": "B"}})j")),
             QStringList{"name|A|B"});
}

void ModerationJsonReadersTest::developerAndGame()
{
    // Empty or blank values must not stop these chains: the empty "developer" gives way to
    // game.developer, and the blank game name to the top-level "name".
    const auto r = review(R"j({"gameId": "g", "versionId": "v", "version": "1.2",
    "developer": {}, "game": {"developer": {"username": "maker"}, "name": "  "},
    "name": "Fallback",
    "snapshot": {"smallDescription": "short", "screens": [{"thumbnailUrl": "http://s/1"}, 5, {}],
                 "icon": 7}})j");
    QVERIFY(r.game().developer());
    // Just a username is given, so it serves as both id and login.
    QCOMPARE(r.game().developer()->id(), QStringLiteral("maker"));
    QCOMPARE(r.game().developer()->login(), QStringLiteral("maker"));
    QCOMPARE(r.game().name(), QStringLiteral("Fallback"));
    QCOMPARE(r.game().fullDescription(), QStringLiteral("short"));
    // The number 5 is kept as text, while {} holds no address and is left out.
    QCOMPARE(r.game().screens(), (QStringList{"http://s/1", "5"}));
    QVERIFY(r.contentSummary().hasIcon());
    // The summary counts the raw array entries, so {} is included here: 3, against 2 usable
    // screens above.
    QCOMPARE(r.contentSummary().screenCount(), 3);
    QVERIFY(!review(R"j({"snapshot": {"icon": "null"}})j").contentSummary().hasIcon());
    QVERIFY(!review(R"j({"creator": "  "})j").game().developer());
    // A creator may be a bare value instead of an object; the number 42 becomes the login "42".
    QCOMPARE(review(R"j({"creator": 42})j").game().developer()->login(), QStringLiteral("42"));
}

void ModerationJsonReadersTest::summaryCounts()
{
    const auto r = review(R"j({"snapshot": {"categoryIds": [1, 2], "localizedContent": {"en": {}},
    "v2Bundle": {"documents": [1, 2, 3]}}})j");
    // The counts are container sizes and work for arrays and objects alike: two category ids, one
    // language key, three documents.
    QCOMPARE(r.contentSummary().categoryCount(), 2);
    QCOMPARE(r.contentSummary().localizationCount(), 1);
    QCOMPARE(r.contentSummary().documentCount(), 3);
    // This bundle has no "documents" list, so its own two keys are counted.
    QCOMPARE(review(R"j({"snapshot": {"bundle": {"a": 1, "b": 2}}})j").contentSummary().documentCount(), 2);
}

void ModerationJsonReadersTest::newGameAndLaunchRules()
{
    QVERIFY(review(R"j({"changeSummary": {"type": "NEW"}})j").isNewGame());
    // An explicit "no" outranks the review type, which by itself would say new.
    QVERIFY(!review(R"j({"reviewType": "new", "isNewGame": "no"})j").isNewGame());
    QVERIFY(review(R"j({"versionId": "v", "gameId": "g"})j").canLaunch());
    // Both ids are there, so the flag alone forbids the launch. The line above shows that leaving
    // the flag out does not.
    QVERIFY(!review(R"j({"versionId": "v", "gameId": "g", "snapshotAvailable": "no"})j").canLaunch());
    QVERIFY(!review(R"j({"versionId": "v"})j").canLaunch());
    // Numbers with a fraction are rounded, not cut: 1.6 gives 2.
    QCOMPARE(review(R"j({"status": 1.6})j").status(), std::optional<int>(2));
}

void ModerationJsonReadersTest::launchDescriptorMatching()
{
    const auto r = review(R"j({"versionId": "v", "gameId": "g"})j");
    const auto ok =
        mj::launchDescriptorFromJson(Json::parse(R"j({"versionId": "v", "connectRequest": {"gameId": "g"}})j"));
    // "versionId" alone fills both the review id and the game version id, and the game id is taken
    // from "connectRequest". That is enough for a match.
    QCOMPARE(ok.reviewId(), QStringLiteral("v"));
    QCOMPARE(ok.gameVersionId(), QStringLiteral("v"));
    QVERIFY(ok.matches(r));
    const auto slash = mj::launchDescriptorFromJson(Json::parse(
        R"j({"reviewId": "v", "gameId": "g", "gameVersionId": "v",
          "connectEndpoint": "/launcher/moderation/connect/"})j"));
    // The three ids are right, so what breaks the match is the endpoint with its trailing slash.
    // The first descriptor named no endpoint and still matched.
    QVERIFY(!slash.matches(r));
    const auto otherGame =
        mj::launchDescriptorFromJson(Json::parse(R"j({"reviewId": "v", "gameId": "h", "gameVersionId": "v"})j"));
    QVERIFY(!otherGame.matches(r));
    // An empty reply never authorises a review without ids.
    QVERIFY(!mj::launchDescriptorFromJson(Json::object()).matches(review("{}")));
}

void ModerationJsonReadersTest::asLauncherGame()
{
    const auto r = review(R"j({"versionId": "v", "gameId": "g", "description": "d",
    "game": {"name": "Quest", "creatorInfo": {"id": "u1", "login": "maker"}},
    "snapshot": {"fullDescription": "full", "screens": ["http://s/1"]}})j");
    const auto game = r.toLauncherGame();
    // The nested game supplies the title, and the version shown is the version id, as the review
    // has no "version" key.
    QCOMPARE(game.title(), QStringLiteral("Quest"));
    QCOMPARE(game.version(), QStringLiteral("v"));
    // A game under moderation must not look like a released one: it is unavailable, private and
    // unpublished, with a development build as its main version.
    QCOMPARE(game.status(), GameStatus::unavailable);
    QVERIFY(game.isPrivate() && !game.published());
    QCOMPARE(game.accessRole(), QStringLiteral("moderation"));
    QCOMPARE(game.creator(), std::optional<QString>(QStringLiteral("u1")));
    QCOMPARE(game.screenshots().size(), 1);
    QCOMPARE(game.screenshots()[0].thumbnailUrl(), QStringLiteral("http://s/1"));
    QVERIFY(game.mainVersion() && game.mainVersion()->isDevelopment());
    // The snapshot's full text wins over the top-level "description", which is "d".
    QCOMPARE(game.localizedFullDescription(QStringLiteral("en")), QStringLiteral("full"));
}

QTEST_GUILESS_MAIN(ModerationJsonReadersTest)
