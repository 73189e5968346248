// The connect poll against scripted replies, with an injected clock and sleep:
// readiness rules, clamped waits, carried ids, world-type demands, the request
// body and the deadline.
#include "await_task.h"
#include "fake_backend.h"
#include "sample_users.h"

#include "core/backend/launcher_api.h"

#include <QRegularExpression>
#include <QTest>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::failureText;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using velmoro::testing::FakeRequest;
using Json = nlohmann::ordered_json;

namespace {

// The expected request bodies below spell out this sample user's id 7 and token tok, so they
// change together with its defaults.
LauncherUser demoUser()
{
    return velmoro::testing::sampleUser();
}

LauncherGamePtr demoGame()
{
    return std::make_shared<const LauncherGame>(LauncherGame::Fields{QStringLiteral("g1")});
}

// The id is optional so that a version without one can be built; the client has to turn that down
// before it sends anything.
LauncherGameVersion versionWithId(std::optional<QString> id)
{
    LauncherGameVersion::Fields fields;
    fields.id = std::move(id);
    fields.name = QStringLiteral("1.0");
    return LauncherGameVersion(std::move(fields));
}

// Json is ordered_json, so the keys come back in the order they were sent and a test can pin that
// order.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

} // namespace

// A test puts its replies into m_script, calls the client, then checks what was sent, how long the
// client wanted to wait and what it returned. The same handler serves the game and the moderation
// route, and time moves only through the injected sleep.
class GameServerAllocationTest : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;
    std::unique_ptr<LauncherApi> m_api;
    const LauncherUser m_user = demoUser();
    // Milliseconds of the injected clock. It is not set back between tests, so the client has to
    // count its deadline from the start of each call and not from zero.
    qint64 m_now = 0;
    QList<qint64> m_waits;
    QList<Json> m_script;

    // Replies in order; the last one repeats.
    void script(QList<Json> replies)
    {
        m_script = std::move(replies);
        // The handler picks its reply by the number of recorded requests. Without this reset a new
        // script would start somewhere in its middle.
        m_backend.clearRequests();
        m_waits.clear();
    }

    QList<Json> bodies(const QByteArray &path = "/launcher/games/connect") const
    {
        QList<Json> list;
        for (const FakeRequest &request : m_backend.requestsTo(path))
            list.append(request.json());
        return list;
    }

    LauncherGameServer connect() { return awaitTask(m_api->connectGame(demoGame(), m_user)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        auto handler = [this](const FakeRequest &request) {
            // The request being answered is already counted. With two replies the first poll gives
            // min(1, 2) - 1 = 0, the second 1, and the third min(3, 2) - 1 = 1 again, which
            // repeats the last reply. An empty script gives -1, raised to 0, and value then
            // answers a null.
            const qsizetype index = std::min<qsizetype>(m_backend.requestsTo(request.path).size(), m_script.size()) - 1;
            return FakeReply::json(m_script.value(std::max<qsizetype>(index, 0)));
        };
        m_backend.route("POST", "/launcher/games/connect", handler);
        m_backend.route("POST", "/launcher/moderation/connect", handler);
        m_api = std::make_unique<LauncherApi>(m_backend.baseUrl());
        ConnectTiming timing;
        timing.nowMs = [this] { return m_now; };
        // Notes the wait, moves the clock by it and ends without suspending, so two minutes of
        // polling take no real time and the deadline still falls due.
        timing.sleep = [this](std::chrono::milliseconds wait) -> QCoro::Task<void> {
            m_waits.append(wait.count());
            m_now += wait.count();
            co_return;
        };
        m_api->setConnectTiming(timing);
    }

    void readyRules_data()
    {
        QTest::addColumn<QByteArray>("first");
        // One poll means the row's own reply was accepted. Two means it was passed over and the
        // ready reply from the script ended the call.
        QTest::addColumn<int>("polls"); // polls until a server is answered
        QTest::newRow("game_ready in capitals")
            << QByteArray(R"({"status":"GAME_READY","ip":"10.0.0.5","port":25565})") << 1;
        QTest::newRow("busy") << QByteArray(R"({"status":"busy","host":"10.0.0.5:25565"})") << 1;
        QTest::newRow("plain server") << QByteArray(R"({"host":"10.0.0.5","port":"25565"})") << 1;
        QTest::newRow("connectable text")
            << QByteArray(R"({"connectable":"true","server":{"ip":"10.0.0.5","port":25565}})") << 1;
        // An explicit false outweighs a complete address. The null row below does the same, so a
        // null is not treated like an absent key, which the plain server row shows to be enough.
        QTest::newRow("connectable false")
            << QByteArray(R"({"connectable":false,"host":"10.0.0.5","port":25565})") << 2;
        QTest::newRow("connectable null") << QByteArray(R"({"connectable":null,"host":"10.0.0.5","port":25565})") << 2;
        QTest::newRow("ready without host") << QByteArray(R"({"status":"game_ready","port":25565})") << 2;
    }

    void readyRules()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, polls);
        script({Json::parse(first.constData()),
                Json{{"status", "game_ready"}, {"serverId", "s9"}, {"ip", "10.0.0.5"}, {"port", 25565}}});
        const LauncherGameServer server = connect();
        QCOMPARE(server.host().value_or(QString()), QStringLiteral("10.0.0.5"));
        QCOMPARE(server.port().value_or(0), 25565);
        // The id tells which reply was used: the rows carry no serverId, so the client falls back
        // to server, while the scripted second reply brings s9.
        QCOMPARE(server.id(), polls == 1 ? QStringLiteral("server") : QStringLiteral("s9"));
        QCOMPARE(bodies().size(), polls);
    }

    void waits_data()
    {
        QTest::addColumn<QByteArray>("retry");
        QTest::addColumn<qint64>("wait");
        // Waits are held between 250 and 5000 ms: 100 is raised, 60000 is cut. Text that is a
        // number counts, 999.5 rounds to 1000, and a value that cannot be read gives 1500.
        QTest::newRow("below") << QByteArray("100") << qint64(250);
        QTest::newRow("above") << QByteArray("60000") << qint64(5000);
        QTest::newRow("text") << QByteArray("\"soon\"") << qint64(1500);
        QTest::newRow("number text") << QByteArray("\"700\"") << qint64(700);
        QTest::newRow("real") << QByteArray("999.5") << qint64(1000);
        QTest::newRow("absent") << QByteArray("null") << qint64(1500);
    }

    void waits()
    {
        QFETCH(QByteArray, retry);
        QFETCH(qint64, wait);
        // The column is pasted in as raw JSON, which is why the text rows carry their own quotes.
        script({Json::parse(QByteArray("{\"status\":\"starting\",\"retryAfterMs\":" + retry + "}").constData()),
                Json{{"status", "game_ready"}, {"ip", "10.0.0.5"}}});
        connect();
        QCOMPARE(m_waits, QList<qint64>{wait});
    }

    void carriesServiceIds()
    {
        // The first reply has no requestId, so its allocationId a1 is sent next. The second
        // reply's r2 is trimmed and replaces it, while its blank serverId leaves s1 in force.
        script({Json{{"status", "starting"}, {"allocationId", "a1"}, {"serverId", "s1"}, {"instance", "3"}},
                Json{{"status", "loading"}, {"requestId", " r2 "}, {"serverId", " "}},
                Json{{"status", "game_ready"}, {"ip", "10.0.0.5"}}});
        awaitTask(m_api->connectGame(demoGame(), m_user, std::nullopt, std::nullopt, QStringLiteral("r0")));
        const QList<Json> sent = bodies();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(keysOf(sent[0]), (QStringList{"userId", "accessToken", "gameId", "requestId", "gameType"}));
        QCOMPARE(sent[1]["requestId"], Json("a1"));
        QCOMPARE(sent[1]["serverId"], Json("s1"));
        QCOMPARE(sent[1]["instance"], Json("3")); // the reply's value as it came
        QCOMPARE(keysOf(sent[1]),
                 (QStringList{"userId", "accessToken", "gameId", "requestId", "gameType", "serverId", "instance"}));
        QCOMPARE(sent[2]["requestId"], Json("r2"));
        QCOMPARE(sent[2]["serverId"], Json("s1"));
    }

    void requestBodies()
    {
        script({Json{{"ip", "10.0.0.5"}}});
        connect();
        // Without an id from the caller the client makes one up, in the form launcher-, a part, a
        // dash and another part, both in lower-case letters and digits.
        const QString newId = QString::fromStdString(bodies().last()["requestId"].get<std::string>());
        QVERIFY2(QRegularExpression(QStringLiteral("^launcher-[0-9a-z]+-[0-9a-z]+$")).match(newId).hasMatch(),
                 qPrintable(newId));
        QCOMPARE(bodies().last()["gameType"], Json(10));

        // Texts are trimmed, and a blank server id and the instance -1 are left out. An empty
        // request id is still sent as it is and not replaced by a made-up one. With a version the
        // gameType is 0, without one it is 10.
        awaitTask(m_api->connectGame(demoGame(), m_user, versionWithId(QStringLiteral(" v1 ")),
                                     QStringLiteral(" flat "), QString(), QStringLiteral("  "), -1));
        QCOMPARE(bodies().last(), Json::parse(R"({"userId":"7","accessToken":"tok","gameId":"g1","requestId":"",
                                                 "gameType":0,"worldType":"flat","gameVersionId":"v1"})"));
        awaitTask(m_api->connectGame(demoGame(), m_user, std::nullopt, std::nullopt, QStringLiteral("r"),
                                     QStringLiteral(" s1 "), 0));
        // ordered_json compares objects entry by entry in order, so the position of the keys
        // counts too. Ids given by the caller stand before gameType, while ids carried over from a
        // reply come after it.
        QCOMPARE(bodies().last(), Json::parse(R"({"userId":"7","accessToken":"tok","gameId":"g1","requestId":"r",
                                                 "serverId":"s1","instance":0,"gameType":10})"));

        // The moderation body has no gameType, unlike the two kinds of game request above.
        awaitTask(m_api->connectModerationGame(demoGame(), m_user, versionWithId(QStringLiteral("v2")), std::nullopt,
                                               QStringLiteral("r")));
        QCOMPARE(
            bodies("/launcher/moderation/connect").last(),
            Json::parse(R"({"userId":"7","accessToken":"tok","gameId":"g1","requestId":"r","gameVersionId":"v2"})"));
    }

    void versionWithoutIdSendsNothing()
    {
        script({Json{{"ip", "10.0.0.5"}}});
        // An absent id and a blank one are refused alike, and the check below shows that it
        // happens before any request goes out.
        for (const auto &id : {std::optional<QString>(), std::optional<QString>(QStringLiteral(" "))})
            QCOMPARE(failureText<LauncherApiException>(m_api->connectGame(demoGame(), m_user, versionWithId(id))),
                     QStringLiteral("Game version id is missing."));
        QVERIFY(bodies().isEmpty());
    }

    void worldTypeDemand()
    {
        // The text yes is enough to count as a demand. Of the four types, flat is trimmed, the
        // empty text and the null are dropped, and the number 3 becomes text.
        script(
            {Json::parse(R"({"requiresWorldType":"yes","allowedWorldTypes":[" flat ","",null,3],"requestId":"w1"})")});
        try {
            connect();
            QFAIL("expected a world-type demand");
        } catch (const LauncherWorldTypeRequiredException &demand) {
            QCOMPARE(demand.requestId(), QStringLiteral("w1"));
            QCOMPARE(demand.allowedWorldTypes(), (QStringList{"flat", "3"}));
            QCOMPARE(demand.message(), QStringLiteral("A world type must be selected before first launch."));
        }
        // Here the demand comes through the status alone. It has no request id, and its empty list
        // of types turns into the single entry default.
        script({Json{{"status", "starting"}, {"allocationId", "a1"}},
                Json{{"status", "WORLD_TYPE_REQUIRED"}, {"allowedWorldTypes", Json::array()}}});
        try {
            awaitTask(m_api->connectGame(demoGame(), m_user, std::nullopt, std::nullopt, QStringLiteral("r0")));
            QFAIL("expected a world-type demand");
        } catch (const LauncherWorldTypeRequiredException &demand) {
            QCOMPARE(demand.requestId(), QStringLiteral("a1")); // the id sent in that poll
            QCOMPARE(demand.allowedWorldTypes(), QStringList{"default"});
        }
    }

    void deadline()
    {
        script({Json{{"status", "starting"}, {"retryAfterMs", 5000}}});
        QCOMPARE(failureText<LauncherApiException>(m_api->connectGame(demoGame(), m_user)),
                 QStringLiteral("Timed out while the game server was loading the map."));
        QCOMPARE(bodies().size(), 25); // 0 s, 5 s, ... 120 s: the poll at the deadline still goes out
        // A ready reply that arrives after the deadline is still taken.
        QList<Json> late(24, Json{{"status", "starting"}, {"retryAfterMs", 5000}});
        // After 24 waits of 5 s the 25th poll goes out at 120 s and gets this reply; busy with an
        // address counts as ready, as in readyRules.
        late.append(Json{{"status", "busy"}, {"ip", "10.0.0.5"}});
        script(late);
        QCOMPARE(connect().host().value_or(QString()), QStringLiteral("10.0.0.5"));
    }

    void refusalEndsThePoll()
    {
        // The script would go on repeating its last reply, so a count of three shows that the
        // client stopped at the refusal. Its code is translated to the launcher's own.
        script({Json{{"status", "starting"}}, Json{{"status", "starting"}},
                Json{{"type", "error"}, {"code", "NO_FREE_SERVER"}}});
        QCOMPARE(failureText<LauncherApiException>(m_api->connectGame(demoGame(), m_user)),
                 QStringLiteral("ALL_GAME_SERVERS_BUSY"));
        QCOMPARE(bodies().size(), 3);
    }
};

QTEST_GUILESS_MAIN(GameServerAllocationTest)
#include "test_game_server_allocation.moc"
