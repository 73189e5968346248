// Games service client against the fake backend: reply readers, the
// demonstration fallbacks, envelopes and refusal codes, favourites, invites.
#include "await_task.h"
#include "fake_backend.h"
#include "sample_users.h"

#include "core/backend/demo_catalog.h"
#include "core/backend/launcher_api.h"
#include "core/backend/launcher_api_exception.h"

#include <QElapsedTimer>
#include <QTest>

#include <ctime>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::failureText;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using Json = nlohmann::ordered_json;

namespace {

// Differs from the backend's address on purpose, so a test can tell which of the two a relative
// path was resolved against.
const QUrl kAssets(QStringLiteral("https://site.example.test"));

// The plus in the token makes encoding visible: it has to become %2B in a query and stay as it is
// in a JSON body.
LauncherUser demoUser()
{
    return velmoro::testing::sampleUser({.userId = "7", .accessToken = "secret+token"});
}

// Keeps the order of the list, so the comparisons below check the order as well as the ids.
QStringList idsOf(const QList<LauncherGamePtr> &games)
{
    QStringList ids;
    for (const auto &game : games)
        ids.append(game->id());
    return ids;
}

// Servers are a list of name and server pairs, hence the search. The pointer leads into the game
// and is good only while the game lives; null means there is no such name.
const LauncherGameServer *serverNamed(const LauncherGame &game, const QString &key)
{
    for (const auto &[name, server] : game.servers())
        if (name == key)
            return &server;
    return nullptr;
}

// The connection closes with no answer at all, which tests a transport failure as opposed to an
// error status.
FakeReply dropped()
{
    FakeReply reply;
    reply.closeWithoutReply = true;
    return reply;
}

// The reply is held as a function, so it is built when a test asks for it and not while the static
// table is set up.
struct FailureCase {
    const char *name;
    FakeReply (*reply)();
};

// Each row fails for one reason. The status row has a well-formed catalogue in its body, so only
// the 500 can reject it, and in the not utf-8 row the byte C3 is not followed by a valid
// continuation byte.
const FailureCase kFailures[] = {
    {"status",
     [] {
         return FakeReply::json(Json{{"games", Json::array()}}, 500);
     }},
    {"refusal",
     [] {
         return FakeReply::json(Json{{"type", "error"}});
     }},
    {"array", [] { return FakeReply::json(Json::array()); }},
    {"not json", [] { return FakeReply::text("nope"); }},
    {"not utf-8", [] { return FakeReply::text("{\"games\":\"\xC3\x28\"}"); }},
    {"dropped", dropped},
};

} // namespace

class LauncherApiTest : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;
    std::unique_ptr<LauncherApi> m_api;
    const LauncherUser m_user = demoUser();

    QString base() const { return m_backend.baseUrl().toString(); }
    // Routing the same path again replaces the earlier reply, so a test may call this several
    // times with different catalogues.
    LauncherGameCatalog catalogOf(const Json &reply)
    {
        m_backend.route("GET", "/games", FakeReply::json(reply));
        return awaitTask(m_api->fetchGameCatalog(m_user));
    }

private slots:
    void initTestCase()
    {
        // Dates are shown as calendar days. 1709769600000 ms is midnight of 7 March 2024 in UTC,
        // so in a zone west of it the label in gameFields would read 6 March. tzset makes the new
        // zone take effect.
        qputenv("TZ", "UTC");
        tzset();
        QVERIFY(m_backend.start());
        m_api = std::make_unique<LauncherApi>(m_backend.baseUrl(), kAssets);
    }

    // Runs before each test, so last() and isEmpty() speak of the current test only. The routes
    // stay, and a test has to set those it relies on.
    void init() { m_backend.clearRequests(); }

    void catalogueRequest()
    {
        catalogOf(Json{{"games", Json::array()}});
        // An unescaped plus in a query may be read as a space, which would change the token.
        QCOMPARE(m_backend.requestsTo("/games").last().rawQuery, QByteArray("userId=7&accessToken=secret%2Btoken"));
        awaitTask(m_api->fetchGameCatalog());
        QCOMPARE(m_backend.requestsTo("/games").last().rawQuery, QByteArray());
    }

    void gameFields()
    {
        // Mixes the types a reply may use for one field, such as numbers as text, an address as
        // one string or an object, and categories as names or objects. The checks below go through
        // them one by one.
        const Json game1 = Json::parse(R"({"id":"g1","size":1.5,"published":"0","onlinePlayers":"12",
            "firstPublishDate":1709769600000,"icon":"/media/icon.png","categories":["Adventure",{"id":"9"},{"name":"Sky","id":"6"}],
            "mainGameVersion":{"version":"2.0","date":1700000000000},"servers":{"a":"10.0.0.5:25565","localhost":{"slots":"4"},
            "main":{"online":1},"bad":[1]},"translatedSmallDescription":{"en":" Hi ","uk":" "}})");
        // A blank id drops the game even though it has a url. The next game has no id key at all,
        // and there the url serves as the id.
        const Json game2 = Json::parse(R"({"id":" ","url":"skipped"})");
        const Json game3 = Json::parse(R"({"url":"from-url","size":"1.5","published":" yes","icon":"ftp:/x/icon.png",
            "lastPlayedLabel":"Today"})");
        const LauncherGameCatalog catalog =
            catalogOf(Json{{"games", {game1, game2, game3}}, {"newGames", Json::array()}});
        QCOMPARE(idsOf(catalog.games()), (QStringList{"g1", "from-url"}));
        // An empty newGames list is filled with the games themselves.
        QCOMPARE(idsOf(catalog.newGames()), idsOf(catalog.games()));

        const LauncherGame &first = *catalog.games().at(0);
        // 1.5 as a number rounds to 2, while the text "1.5" of the third game reads as 0.
        QCOMPARE(first.installedSizeMb(), 2);
        QVERIFY(first.status() == GameStatus::unavailable);
        QCOMPARE(first.onlinePlayers(), 12);
        QCOMPARE(first.title(), QStringLiteral("g1"));
        QCOMPARE(first.version(), QStringLiteral("2.0"));
        // No lastPlayedLabel was sent, so the label is made from the first publish date; the third
        // game's own label is used unchanged.
        QCOMPARE(first.lastPlayedLabel(), QStringLiteral("Published 2024-03-07"));
        // A path without a host is resolved against the backend's address, and the thumbnail falls
        // back to the same icon.
        QCOMPARE(first.iconUrl().value_or(QString()), base() + QStringLiteral("/media/icon.png"));
        QCOMPARE(first.iconThumbnailUrl(), first.iconUrl());
        // Language codes are put in capitals and texts are trimmed. The Ukrainian text is blank
        // after trimming, so its key is left out altogether.
        QCOMPARE(first.translatedSmallDescription().value(QStringLiteral("EN")), QStringLiteral("Hi"));
        QVERIFY(!first.translatedSmallDescription().contains(QStringLiteral("UK")));
        QVERIFY(first.mainVersion()->isProduction());
        // The version came without an id, so its date takes that place.
        QCOMPARE(first.mainVersion()->id().value_or(QString()), QStringLiteral("1700000000000"));

        QCOMPARE(first.categories().size(), 2); // the object with only an id is skipped
        QCOMPARE(first.categories().at(0).url(), QStringLiteral("Adventure"));
        QVERIFY(!first.categories().at(0).imageUrl());
        // The picture is built from the category's id under the asset address. Adventure was sent
        // as a bare name with no id, so it has none.
        QCOMPARE(first.categories().at(1).imageUrl().value_or(QString()),
                 QStringLiteral("https://site.example.test/assets/icons/gameCategories/6.avif"));

        // Four entries were sent; the one whose value is an array is skipped.
        QCOMPARE(first.servers().size(), 3);
        QCOMPARE(serverNamed(first, "a")->host().value_or(QString()), QStringLiteral("10.0.0.5"));
        QCOMPARE(serverNamed(first, "a")->port().value_or(0), 25565);
        // With no host in the entry the key localhost is taken as the host. The key main is not,
        // so that server stays without one.
        QCOMPARE(serverNamed(first, "localhost")->host().value_or(QString()), QStringLiteral("localhost"));
        QCOMPARE(serverNamed(first, "localhost")->slotCount(), 4);
        QVERIFY(!serverNamed(first, "main")->host());

        const LauncherGame &third = *catalog.games().at(1);
        QCOMPARE(third.installedSizeMb(), 0);
        QVERIFY(third.status() == GameStatus::ready); // " yes" reads as absent, so published
        QVERIFY(!third.iconUrl());
        QCOMPARE(third.version(), QStringLiteral("Live"));
        QCOMPARE(third.lastPlayedLabel(), QStringLiteral("Today"));
    }

    // One address that does not parse used to swap the whole catalogue for the demonstration one.
    void badAddressLeavesOnlyItsField()
    {
        // Neither address has a usable port: one is a word, the other is far beyond 65535. The two
        // relative paths beside them are sound and must survive.
        const Json game{
            {"id", "g1"},
            {"icon", {{"originalUrl", "https://img.example.test:port/i.png"}, {"thumbnailUrl", "/thumb.png"}}},
            {"screens", {"https://img.example.test:99999999/s.png", "/s2.png"}}};
        const LauncherGameCatalog catalog = catalogOf(Json{{"games", {game}}});
        QCOMPARE(idsOf(catalog.games()), QStringList{"g1"});
        // An icon that cannot be used is left empty and not filled from the thumbnail.
        QVERIFY(!catalog.games().at(0)->iconUrl());
        QCOMPARE(catalog.games().at(0)->iconThumbnailUrl().value_or(QString()), base() + QStringLiteral("/thumb.png"));
        QCOMPARE(catalog.games().at(0)->screenshots().size(), 1);
    }

    void catalogueFallback_data()
    {
        QTest::addColumn<int>("failure");
        // The column holds the index into kFailures, so the table's type need not be made known to
        // Qt Test.
        for (int i = 0; i < int(std::size(kFailures)); ++i)
            QTest::newRow(kFailures[i].name) << i;
    }

    void catalogueFallback()
    {
        QFETCH(int, failure);
        m_backend.route("GET", "/games", kFailures[failure].reply());
        // The call must not throw for any of the rows; it answers the built-in catalogue, whose
        // ids and order are checked next.
        const LauncherGameCatalog catalog = awaitTask(m_api->fetchGameCatalog(m_user));
        QCOMPARE(idsOf(catalog.games()), (QStringList{"survival", "sky", "creative"}));
        QCOMPARE(idsOf(catalog.newGames()), (QStringList{"creative", "sky", "survival"}));
        QCOMPARE(idsOf(catalog.favorites()), QStringList{"survival"});
        QCOMPARE(catalog.categories().size(), 3);
        QCOMPARE(catalog.categories().at(1).id(), QStringLiteral("6"));
        QVERIFY(catalog.games().at(1)->status() == GameStatus::updateRequired);
        QVERIFY(catalog.games().at(2)->status() == GameStatus::installing);
        QCOMPARE(catalog.games().at(0)->servers().at(0).second.slotCount(), 500);
        QVERIFY(catalog.games().at(0)->controlMapUrl()->endsWith(QLatin1String("/controlmap/default.joy.json")));
    }

    void detail()
    {
        QElapsedTimer timer;
        timer.start();
        // A blank id is answered from the built-in games without a request, after a pause of its
        // own, which the 170 ms check measures.
        QCOMPARE(awaitTask(m_api->fetchGameDetail(QStringLiteral("  "))).game()->id(), QStringLiteral("survival"));
        QVERIFY(timer.elapsed() >= 170);
        QVERIFY(m_backend.requestsTo("/games").isEmpty());

        m_backend.route("GET", "/games", dropped());
        // The id is trimmed before it is compared, so sky is recognised among the built-in games
        // when the service cannot be reached.
        QCOMPARE(awaitTask(m_api->fetchGameDetail(QStringLiteral(" sky "))).game()->id(), QStringLiteral("sky"));
        // Only a stand-in game gets the stand-in detail; any other id fails, so
        // nobody is shown (and offered to play) a game they did not open.
        QVERIFY_THROWS_EXCEPTION(LauncherApiException, awaitTask(m_api->fetchGameDetail(QStringLiteral("unknown"))));
        // A successful reply that holds no game is treated like a failed one, so creative again
        // comes from the built-in games.
        m_backend.route("GET", "/games", FakeReply::json(Json{{"type", "success"}}));
        QCOMPARE(awaitTask(m_api->fetchGameDetail(QStringLiteral("creative"))).game()->id(),
                 QStringLiteral("creative"));

        // The control map stands beside the game in the reply, and the client has to carry it over
        // into the game. Its path is resolved against the backend.
        m_backend.route("GET", "/games",
                        FakeReply::json(Json{{"controlmap", "/maps/g1.json"}, {"game", {{"id", "g1"}}}}));
        const LauncherGameDetail found = awaitTask(m_api->fetchGameDetail(QStringLiteral(" g1 "), m_user));
        QCOMPARE(found.game()->controlMapUrl().value_or(QString()), base() + QStringLiteral("/maps/g1.json"));
        QCOMPARE(m_backend.requestsTo("/games").last().rawQuery,
                 QByteArray("gameId=g1&userId=7&accessToken=secret%2Btoken"));
    }

    void getEnvelope_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // A reply without a type counts as a success, and the value is trimmed.
        QTest::newRow("no type") << 200 << QByteArray(R"({"latest":" 1.4 "})") << "1.4";
        QTest::newRow("error without text")
            << 200 << QByteArray(R"({"type":"error","error":" "})") << "Games service rejected the request.";
        // The type error_message is a refusal too. On this call the error text is shown and the
        // code FORBIDDEN is not translated, unlike in refusalCodes.
        QTest::newRow("error text") << 200
                                    << QByteArray(R"({"type":"error_message","error":" Nope ","code":"FORBIDDEN"})")
                                    << "Nope";
        // The status decides before the body is looked at; an empty object alone would have passed
        // as a success.
        QTest::newRow("status") << 502 << QByteArray("{}") << "Games service returned HTTP 502.";
        QTest::newRow("array") << 200 << QByteArray("[]") << "Games service returned an invalid response.";
    }

    void getEnvelope()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        m_backend.route("GET", "/creator/games/core-versions", FakeReply::text(reply, status, "application/json"));
        QString text;
        try {
            text = awaitTask(m_api->fetchLatestGameCoreVersion(m_user)).value_or(QStringLiteral("<none>"));
        } catch (const LauncherApiException &e) {
            text = e.message();
        }
        QCOMPARE(text, expected);
    }

    void refusalCodes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // Codes are trimmed, then translated to the launcher's own codes.
        QTest::newRow("busy") << QByteArray(R"({"code":" NO_FREE_SERVER "})") << "ALL_GAME_SERVERS_BUSY";
        QTest::newRow("core") << QByteArray(R"({"code":"CORE_VERSION_UNSUPPORTED"})")
                              << "GAME_CORE_VERSION_UNSUPPORTED";
        QTest::newRow("crash") << QByteArray(R"({"code":"SERVER_CRASHED"})") << "GAME_SERVER_CRASHED";
        // A known code wins over the error value; the 1 alone would have given the text about a
        // game that cannot be found.
        QTest::newRow("forbidden") << QByteArray(R"({"code":"FORBIDDEN","error":1})") << "MODERATION_ACCESS_DENIED";
        QTest::newRow("review") << QByteArray(R"({"code":"REVIEW_NOT_FOUND"})") << "MODERATION_REVIEW_UNAVAILABLE";
        QTest::newRow("snapshot") << QByteArray(R"({"code":"SUBMISSION_SNAPSHOT_UNAVAILABLE"})")
                                  << "MODERATION_SNAPSHOT_UNAVAILABLE";
        // Codes are matched with their case, so this one is unknown and the error value 0 decides.
        // As text or as a number, 0 and 1 have messages of their own, and 0.6 rounds to 1.
        QTest::newRow("lower-case code") << QByteArray(R"({"code":"no_free_server","error":"0"})")
                                         << "Auth problem, relogin please.";
        QTest::newRow("error 1 text") << QByteArray(R"({"error":"1"})") << "Can not find this game.";
        QTest::newRow("error 0.6") << QByteArray(R"({"error":0.6})") << "Can not find this game.";
        QTest::newRow("error text") << QByteArray(R"({"error":" Slow down "})") << "Slow down";
        QTest::newRow("nothing") << QByteArray(R"({})") << "Games service rejected the request.";
        // A container is never dumped into the message.
        QTest::newRow("error object") << QByteArray(R"({"error":{"accessToken":"SECRET"}})")
                                      << "Games service rejected the request.";
    }

    void refusalCodes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        // The type is added here, so the rows hold only the parts that differ.
        Json refusal = Json::parse(reply.constData());
        refusal["type"] = "error";
        m_backend.route("POST", "/games/favorite/interaction", FakeReply::json(refusal));
        QCOMPARE(failureText<LauncherApiException>(m_api->toggleFavorite(QStringLiteral("g1"), m_user)), expected);
    }

    void toggleAnswersStateReadAfterwards()
    {
        // The toggle's own reply says true and the read after it says no. The answer has to be
        // false, which shows that the client trusts the second reply.
        m_backend.route("POST", "/games/favorite/interaction", FakeReply::json(Json{{"isFavorite", true}}));
        m_backend.route("GET", "/games/favorite", FakeReply::json(Json{{"type", "success"}, {"isFavorite", "no"}}));
        QCOMPARE(awaitTask(m_api->toggleFavorite(QStringLiteral("g1"), m_user)), false);
        // In the JSON body the plus stays as it is, while the query below has it as %2B.
        QCOMPARE(m_backend.requestsTo("/games/favorite/interaction").last().body,
                 QByteArray(R"({"userId":"7","accessToken":"secret+token","gameId":"g1"})"));
        QCOMPARE(m_backend.requestsTo("/games/favorite").last().rawQuery,
                 QByteArray("userId=7&accessToken=secret%2Btoken&gameId=g1"));
    }

    void versions()
    {
        // The versions come as an object and not as a list. Entry b has no version text and is
        // skipped; a is in production through its status 10, and c is not because of its no.
        m_backend.route("GET", "/launcher/games/versions",
                        FakeReply::json(Json::parse(R"({"versions":{"a":{"version":"1.0","status":"10"},"b":{"id":"x"},
                            "c":{"version":"1.1","isProduction":"no"}}})")));
        const auto game = std::make_shared<const LauncherGame>(LauncherGame::Fields{QStringLiteral("g1")});
        const QList<LauncherGameVersion> list = awaitTask(m_api->fetchGameVersions(game, m_user));
        QCOMPARE(list.size(), 2);
        QVERIFY(list.at(0).isProduction());
        QVERIFY(!list.at(1).isProduction());
        QCOMPARE(m_backend.requestsTo("/launcher/games/versions").last().queryValue(QStringLiteral("gameId")),
                 QStringLiteral("g1"));
    }

    void acceptInvite()
    {
        // A blank serverId counts as absent, and an invite without a server is refused as a whole.
        m_backend.route("POST", "/launcher/game-invites/accept",
                        FakeReply::json(Json{{"gameId", "g1"}, {"serverId", " "}}));
        QCOMPARE(failureText<LauncherApiException>(m_api->acceptGameInvite(QStringLiteral("i1"), m_user)),
                 QStringLiteral("Invalid game invite response."));
        // The number 5 is taken as text and the text 2 as a number. The request id is optional and
        // stays empty.
        m_backend.route("POST", "/launcher/game-invites/accept",
                        FakeReply::json(Json{{"gameId", "g1"}, {"serverId", 5}, {"instance", "2"}}));
        const LauncherAcceptedGameInvite invite = awaitTask(m_api->acceptGameInvite(QStringLiteral("i1"), m_user));
        QCOMPARE(invite.serverId(), QStringLiteral("5"));
        QCOMPARE(invite.instance(), 2);
        QCOMPARE(invite.requestId(), QString());
    }

    void failuresKeepSecretsAndFormatErrorsPass()
    {
        // The query of this request carries the token, so an error text that quoted the full
        // address would give it away.
        m_backend.route("GET", "/games/favorite", dropped());
        const QString text = failureText<LauncherApiException>(m_api->fetchFavorite(QStringLiteral("g1"), m_user));
        QVERIFY2(!text.startsWith(QLatin1Char('<')) && !text.contains(QLatin1String("secret")), qPrintable(text));
        // Bytes that are not UTF-8 are reported as ReplyFormatError and not as
        // LauncherApiException, so a caller that catches only the latter does not see them.
        m_backend.route("GET", "/games/favorite", FakeReply::text("{\"isFavorite\":\"\xFF\"}"));
        QVERIFY(!failureText<ReplyFormatError>(m_api->fetchFavorite(QStringLiteral("g1"), m_user))
                     .startsWith(QLatin1Char('<')));
    }

    void creatorGamesFallBackToEmpty()
    {
        // A refusal gives an empty list: the built-in games belong to the catalogue and must not
        // appear as the user's own.
        m_backend.route("GET", "/creator/games", FakeReply::json(Json{{"type", "error"}}));
        QVERIFY(awaitTask(m_api->fetchCreatorGames(m_user)).isEmpty());
        // The additional pair of braces makes games an array with one object; with one pair fewer
        // it would be the object itself.
        m_backend.route("GET", "/creator/games", FakeReply::json(Json{{"games", {{{"id", "mine"}}}}}));
        QCOMPARE(idsOf(awaitTask(m_api->fetchCreatorGames(m_user))), QStringList{"mine"});
    }
};

QTEST_GUILESS_MAIN(LauncherApiTest)
#include "test_launcher_api.moc"
