// Moderation client against the fake backend: failure kinds of statuses and
// refusal codes, the queue reader, and the review and launch checks.
#include "await_task.h"
#include "fake_backend.h"
#include "sample_users.h"

#include "core/backend/moderation_api.h"
#include "core/backend/moderation_json_readers.h"

#include <QTest>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using Json = nlohmann::ordered_json;
using Failure = ModerationApiFailure;

// Makes the enum usable as a test data column, in addColumn and QFETCH below. The macro
// specialises a Qt template, so it has to stay at global scope and come before the first such use.
Q_DECLARE_METATYPE(velmoro::ModerationApiFailure)

namespace {

// The plus sign in the token is deliberate: the query checks below expect it as %2B, because a
// bare plus in a query string can be read as a space.
LauncherUser demoUser()
{
    return velmoro::testing::sampleUser({.userId = "7", .accessToken = "tok+1"});
}

// Goes through the JSON reader, so the review carries just the two ids that later requests send
// and later answers are matched against.
ModerationReview reviewOf(const char *gameId, const char *versionId)
{
    return moderation_json::reviewFromJson(Json{{"gameId", gameId}, {"versionId", versionId}});
}

} // namespace

// The tests share one backend and one client, so a route set by one test stays in place for the
// next. Each test therefore sets its routes before it calls, and relies on a later route() for the
// same path replacing the earlier reply.
class ModerationApiTest : public QObject {
    Q_OBJECT

private:
    // Declared before the client so that it is destroyed after it, since members go in reverse
    // order.
    FakeBackend m_backend;
    std::unique_ptr<ModerationApi> m_api;
    const LauncherUser m_user = demoUser();

    // The default failure, service, is also a kind that tests expect, so check failed first;
    // otherwise a call that succeeded could pass for a service failure.
    struct Outcome {
        bool failed = false;
        Failure failure = Failure::service;
        QString message;
    };

    // Runs the task to its end and drops any result. Only ModerationApiException becomes an
    // Outcome; another exception type leaves this helper and reaches the test.
    template <typename T> Outcome failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const ModerationApiException &e) {
            return Outcome{true, e.failure(), e.message()};
        }
        return Outcome{};
    }

private slots:
    void initTestCase()
    {
        // If the backend does not start, QVERIFY returns here and Qt Test runs none of the test
        // functions, so none of them uses the null client.
        QVERIFY(m_backend.start());
        m_api = std::make_unique<ModerationApi>(m_backend.baseUrl());
    }

    void failures_data()
    {
        // Column types must match the streamed values exactly. A plain literal is stored as
        // QString, which suits the message column, while body needs its explicit QByteArray.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("message");
        // The body claims success, yet the 403 status decides.
        QTest::newRow("403 any body") << 403 << QByteArray("{\"type\":\"success\"}") << Failure::accessDenied
                                      << "MODERATION_ACCESS_DENIED";
        // This body is not JSON, so the status must be judged before a parse error can be
        // reported.
        QTest::newRow("401") << 401 << QByteArray("x") << Failure::accessDenied << "MODERATION_ACCESS_DENIED";
        QTest::newRow("404") << 404 << QByteArray("{}") << Failure::notFound << "MODERATION_ENDPOINT_NOT_FOUND";
        QTest::newRow("500") << 500 << QByteArray("{}") << Failure::service << "Games service returned HTTP 500.";
        // Valid JSON, but the top level must be an object.
        QTest::newRow("array") << 200 << QByteArray("[]") << Failure::invalidResponse
                               << "Games service returned an invalid moderation response.";
        QTest::newRow("code 1") << 200 << QByteArray(R"({"type":"error","code":1})") << Failure::accessDenied
                                << "MODERATION_ACCESS_DENIED";
        // Neither the capital in the type nor the spaces around the code may prevent the match.
        QTest::newRow("not moderator") << 200 << QByteArray(R"({"type":"Error","error":" NOT_MODERATOR "})")
                                       << Failure::accessDenied << "MODERATION_ACCESS_DENIED";
        QTest::newRow("review capitals") << 200 << QByteArray(R"({"type":"error","error":"REVIEW_NOT_FOUND"})")
                                         << Failure::reviewUnavailable << "REVIEW_NOT_FOUND";
        // A refusal code is accepted in the code field as well as in error, and the message gives
        // it in capitals.
        QTest::newRow("snapshot") << 200 << QByteArray(R"({"type":"error","code":"submission_snapshot_unavailable"})")
                                  << Failure::snapshotUnavailable << "SUBMISSION_SNAPSHOT_UNAVAILABLE";
        // With no error text, the code itself becomes the message, in lower case.
        QTest::newRow("reference, no error")
            << 200 << QByteArray(R"({"type":"error","code":"Missing_Review_Reference"})") << Failure::invalidResponse
            << "missing_review_reference";
        // Same failure kind as the row above, but here the server's own text wins over the code.
        QTest::newRow("reference, error")
            << 200 << QByteArray(R"({"type":"error","code":"invalid_review_reference","error":"Bad id"})")
            << Failure::invalidResponse << "Bad id";
        // An unknown code falls back to the service kind and keeps the server's message.
        QTest::newRow("message") << 200 << QByteArray(R"({"type":"error","code":"x","message":"Later"})")
                                 << Failure::service << "Later";
        QTest::newRow("nothing") << 200 << QByteArray(R"({"type":"error"})") << Failure::service
                                 << "Games service rejected the moderation request.";
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Failure, failure);
        QFETCH(QString, message);
        m_backend.route("GET", "/launcher/moderation/pending", FakeReply::text(body, status, "application/json"));
        const auto found = failureOf(m_api->fetchPending(m_user));
        QVERIFY(found.failed);
        QVERIFY(found.failure == failure);
        QCOMPARE(found.message, message);
    }

    void transportAndParseFailures()
    {
        // No HTTP status arrives at all, which counts as a service failure, whereas the unparsable
        // body further down is an invalid response.
        FakeReply dropped;
        dropped.closeWithoutReply = true;
        m_backend.route("GET", "/launcher/moderation/pending", dropped);
        auto found = failureOf(m_api->fetchPending(m_user));
        QVERIFY(found.failed && found.failure == Failure::service);
        // The request URL holds the access token, so an error text quoting it would leak it.
        // Searching for "tok" catches both the raw and the encoded form.
        QVERIFY(!found.message.contains(QLatin1String("tok")));
        m_backend.route("GET", "/launcher/moderation/pending", FakeReply::text("{oops"));
        found = failureOf(m_api->fetchPending(m_user));
        QVERIFY(found.failed && found.failure == Failure::invalidResponse);
    }

    void queue()
    {
        // Four entries give three reviews, as the one holding plain text is dropped. The order is
        // newest first, and v-new is listed as v-named because its own versionId beats its key.
        m_backend.route("GET", "/launcher/moderation/pending", FakeReply::json(Json::parse(R"({"type":"success",
            "data":{"role":"moderator","total":"2.0","reviews":{
              "v-old":{"gameId":"g1","submittedAt":1700000000},
              "v-none":{"gameId":"g2"},
              "v-new":{"gameId":"g3","versionId":"v-named","submittedAt":1800000000000},
              "skip":"text"}}})")));
        const ModerationQueue queue = awaitTask(m_api->fetchPending(m_user));
        QCOMPARE(m_backend.requestsTo("/launcher/moderation/pending").last().rawQuery,
                 QByteArray("userId=7&accessToken=tok%2B1"));
        QVERIFY(queue.canModerate());
        QCOMPARE(queue.role(), QStringLiteral("moderator"));
        QCOMPARE(queue.reviews().size(), 3);
        QCOMPARE(queue.reviews().at(0)->versionId(), QStringLiteral("v-named"));
        QCOMPARE(queue.reviews().at(1)->versionId(), QStringLiteral("v-old"));  // the key stands in
        QCOMPARE(queue.reviews().at(2)->versionId(), QStringLiteral("v-none")); // no time sorts last
    }

    void queueWithoutAccess()
    {
        // The refusal inside data outweighs the canModerate flag beside it. The listed review is
        // then discarded and the total is zero rather than empty.
        const ModerationQueue denied = ModerationApi::parseQueuePayload(
            Json::parse(R"({"data":{"allowed":"no","reviews":[{"gameId":"g1"}]},"canModerate":true})"));
        QVERIFY(!denied.canModerate());
        QVERIFY(denied.reviews().isEmpty());
        QCOMPARE(denied.total(), std::optional<qint64>(0));
        // Neither a data wrapper nor an access flag is present here, and the queue is still
        // readable. Array entries have no key, so the position serves as version id: the second
        // gets "1". A total that was not sent stays empty.
        const ModerationQueue listed = ModerationApi::parseQueuePayload(
            Json::parse(R"({"reviews":[{"gameId":"g1"},{"gameId":"g2"}],"role":"admin"})"));
        QVERIFY(listed.canModerate());
        QCOMPARE(listed.reviews().at(1)->versionId(), QStringLiteral("1"));
        QCOMPARE(listed.role(), QStringLiteral("admin"));
        QVERIFY(!listed.total());
    }

    void reviewReadBack()
    {
        const ModerationReview requested = reviewOf("g1", "v1");
        // The answer names no ids, so the game id must be carried over from the requested review.
        m_backend.route("GET", "/launcher/moderation/review",
                        FakeReply::json(Json{{"review", {{"versionName", "1.2"}}}}));
        const ModerationReview fetched = awaitTask(m_api->fetchReview(requested, m_user));
        QCOMPARE(fetched.gameId(), QStringLiteral("g1"));
        QCOMPARE(fetched.versionName(), QStringLiteral("1.2"));
        QCOMPARE(m_backend.requestsTo("/launcher/moderation/review").last().rawQuery,
                 QByteArray("userId=7&accessToken=tok%2B1&gameId=g1&versionId=v1"));

        // Asked for g1 and answered with g2: a named id that differs is refused, unlike a missing
        // one.
        m_backend.route("GET", "/launcher/moderation/review", FakeReply::json(Json{{"review", {{"gameId", "g2"}}}}));
        auto found = failureOf(m_api->fetchReview(requested, m_user));
        QVERIFY(found.failed && found.failure == Failure::invalidResponse);
        QCOMPARE(found.message, QStringLiteral("Games service returned a different moderation review."));
        // A review that is not an object counts as no review.
        m_backend.route("GET", "/launcher/moderation/review", FakeReply::json(Json{{"review", "g1"}}));
        found = failureOf(m_api->fetchReview(requested, m_user));
        QCOMPARE(found.message, QStringLiteral("Games service returned no moderation review."));
    }

    void launchDescriptor()
    {
        const ModerationReview review = reviewOf("g1", "v1");
        // The review is identified by its version id, so reviewId and gameVersionId are both v1.
        // No endpoint is given, which yields the moderation default.
        Json launch{{"reviewId", "v1"}, {"gameId", "g1"}, {"gameVersionId", "v1"}};
        m_backend.route("GET", "/launcher/moderation/launch", FakeReply::json(Json{{"launch", launch}}));
        QCOMPARE(awaitTask(m_api->fetchLaunch(review, m_user)).connectEndpoint(),
                 QStringLiteral("/launcher/moderation/connect"));
        // The ids still match, so the endpoint alone causes the refusal. The route must be set
        // again because the earlier reply holds its own copy of the JSON.
        launch["connectEndpoint"] = "/launcher/games/connect";
        m_backend.route("GET", "/launcher/moderation/launch", FakeReply::json(Json{{"launch", launch}}));
        auto found = failureOf(m_api->fetchLaunch(review, m_user));
        QVERIFY(found.failed && found.failure == Failure::invalidResponse);
        QCOMPARE(found.message, QStringLiteral("Games service returned a mismatched moderation launch descriptor."));
        m_backend.route("GET", "/launcher/moderation/launch", FakeReply::json(Json{{"type", "success"}}));
        found = failureOf(m_api->fetchLaunch(review, m_user));
        QCOMPARE(found.message, QStringLiteral("Games service returned no moderation launch descriptor."));
    }
};

// The guiless main creates a QCoreApplication, giving the awaited network calls an event loop
// without a display. The moc include after it is needed because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(ModerationApiTest)
#include "test_moderation_api.moc"
