// The shared request steps: addresses, headers, bodies, per-step time-outs,
// failure kinds and reply acceptance, against the fake backend on loopback.
#include "await_task.h"
#include "core/backend/backend_config.h"
#include "core/net/json_request.h"
#include "fake_backend.h"

#include <QCoro/QCoroTask>
#include <QTcpServer>
#include <QTest>

#include <zlib.h>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(velmoro::ReplyRejection)
Q_DECLARE_METATYPE(velmoro::TransportFailureKind)
Q_DECLARE_METATYPE(velmoro::RequestStep)
Q_DECLARE_METATYPE(velmoro::AddressOverrideRule)

namespace {

template <typename F> std::optional<TransportError> transportErrorOf(F &&run)
{
    try {
        run();
    } catch (const TransportError &e) {
        return e;
    }
    return std::nullopt;
}

QByteArray gzipped(const QByteArray &plain)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

class JsonRequestTest : public QObject {
    Q_OBJECT
private slots:
    void getSendsHeadersAndExactQuery()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        backend.route("GET", "/api/x", FakeReply::json({{"type", "success"}}));
        QUrl base = backend.baseUrl();
        base.setPath("/api/");
        JsonRequestClient client(base, 2s);
        const QString token = QStringLiteral("a+b/c=d&e f%ж");
        const auto reply = awaitTask(client.get("x", {{"userId", "7"}, {"accessToken", token}}));
        QCOMPARE(reply.status, 200);
        const auto request = backend.requestsTo("/api/x").value(0);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.queryValue("accessToken"), token);
        QVERIFY(request.rawQuery.startsWith("userId=7&accessToken=a%2Bb"));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QCOMPARE(request.header("user-agent"), QByteArray("VelmoroLauncher/1.0"));
        QVERIFY(request.header("authorization").isEmpty());
        QVERIFY(request.header("cookie").isEmpty());
    }

    void postSendsUtf8JsonInKeyOrder()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        backend.route("POST", "/p", FakeReply::json({{"ok", true}}));
        JsonRequestClient client(backend.baseUrl(), 2s);
        nlohmann::ordered_json body;
        body["userId"] = "1";
        body["accessToken"] = "t";
        body["name"] = "Жора";
        awaitTask(client.postJson("/p", body));
        const auto request = backend.requestsTo("/p").value(0);
        QCOMPARE(request.body, QByteArray(R"({"userId":"1","accessToken":"t","name":"Жора"})"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.header("content-length").toInt(), request.body.size());
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
    }

    void withoutStandardHeaders()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        backend.route("GET", "/logout", FakeReply::json({}));
        JsonRequestClient client(backend.baseUrl(), 2s);
        awaitTask(client.get("/logout", {}, RequestOptions{.standardHeaders = false}));
        const auto request = backend.requestsTo("/logout").value(0);
        QVERIFY(request.header("accept") != "application/json");
        QVERIFY(request.header("user-agent") != "VelmoroLauncher/1.0");
    }

    void acceptsOnlyJsonObjects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ReplyRejection>("rejection");
        QTest::newRow("object") << 200 << QByteArray(R"({"a":1})") << ReplyRejection::none;
        QTest::newRow("299 object") << 299 << QByteArray("{}") << ReplyRejection::none;
        QTest::newRow("204 empty") << 204 << QByteArray() << ReplyRejection::notJson;
        QTest::newRow("array") << 200 << QByteArray("[1]") << ReplyRejection::notObject;
        QTest::newRow("string") << 200 << QByteArray(R"("x")") << ReplyRejection::notObject;
        QTest::newRow("broken") << 200 << QByteArray("{nope") << ReplyRejection::notJson;
        QTest::newRow("500 object") << 500 << QByteArray("{}") << ReplyRejection::badStatus;
        QTest::newRow("404") << 404 << QByteArray("{}") << ReplyRejection::badStatus;
        QTest::newRow("302 not followed as success") << 300 << QByteArray("{}") << ReplyRejection::badStatus;
    }
    void acceptsOnlyJsonObjects()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(ReplyRejection, rejection);
        FakeBackend backend;
        QVERIFY(backend.start());
        backend.route("GET", "/r", FakeReply::text(body, status, "application/json"));
        JsonRequestClient client(backend.baseUrl(), 2s);
        const auto reply = awaitTask(client.get("/r"));
        QCOMPARE(reply.status, status);
        const auto accepted = acceptJsonObject(reply);
        QCOMPARE(accepted.rejection, rejection);
        if (rejection == ReplyRejection::notJson)
            QVERIFY(!accepted.parseError.isEmpty());
        if (rejection == ReplyRejection::none)
            QVERIFY(accepted.object.is_object());
    }

    void invalidUtf8IsAFormatError()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        backend.route("GET", "/bad", FakeReply::bytes(QByteArray("{\"a\":\"\xff\xfe\"}"), 200));
        JsonRequestClient client(backend.baseUrl(), 2s);
        QVERIFY_THROWS_EXCEPTION(ReplyFormatError, awaitTask(client.get("/bad")));
    }

    void transportFailures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<TransportFailureKind>("kind");
        QTest::addColumn<RequestStep>("step");
        QTest::newRow("no status in time") << "delay" << TransportFailureKind::timeout << RequestStep::status;
        QTest::newRow("body stalls") << "stall" << TransportFailureKind::timeout << RequestStep::body;
        QTest::newRow("reply that is not HTTP") << "garbage" << TransportFailureKind::socket << RequestStep::status;
        QTest::newRow("truncated body") << "truncate" << TransportFailureKind::socket << RequestStep::body;
        QTest::newRow("connection refused") << "refused" << TransportFailureKind::socket << RequestStep::open;
        QTest::newRow("plain http to remote") << "remote" << TransportFailureKind::insecureAddress << RequestStep::open;
    }
    void transportFailures()
    {
        QFETCH(QString, script);
        QFETCH(TransportFailureKind, kind);
        QFETCH(RequestStep, step);
        FakeBackend backend;
        QVERIFY(backend.start());
        FakeReply reply = FakeReply::json({{"a", std::string(200, 'x')}});
        if (script == "delay")
            reply.delayBeforeHeadersMs = 1500;
        if (script == "stall")
            reply.stallAfterBodyBytes = 5;
        if (script == "garbage")
            reply.raw = QByteArray("HELLO THERE\r\n\r\n");
        if (script == "truncate")
            reply.truncateBody = true;
        backend.route("GET", "/t", reply);
        QUrl base = backend.baseUrl();
        if (script == "refused") {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            base.setPort(probe.serverPort());
        }
        if (script == "remote")
            base = QUrl("http://games.velmoro.net");
        JsonRequestClient client(base, 400ms);
        const auto error = transportErrorOf([&] {
            awaitTask(client.get("/t", {{"accessToken", "SECRET-TOKEN"}, {"password", "hunter2"}}));
        });
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), kind);
        QCOMPARE(error->step(), step);
        // Tokens travel in the query: an error text never repeats it.
        QVERIFY(!error->message().contains("SECRET"));
        QVERIFY(!error->message().contains("hunter2"));
        QVERIFY(error->message().contains(base.host()));
    }

    // An endless body ends at the size cap with its own text; what the client
    // took in stays near the cap (Qt's buffer is bounded, not the stream).
    void endlessBodyIsTooLarge()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        backend.route("GET", "/endless", FakeReply::endless());
        // The bound ends it, not the clock: a busy machine under the sanitizers
        // may need far longer than 5 s to stream 32 MiB.
        JsonRequestClient client(backend.baseUrl(), 120s);
        const auto error = transportErrorOf([&] { awaitTask(client.get("/endless")); });
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), TransportFailureKind::tooLarge);
        QCOMPARE(error->message(), QString("The reply of 127.0.0.1 was too large."));
        QVERIFY2(backend.endlessBodyBytes() < JsonRequestClient::maxReplyBytes + 24 * 1024 * 1024,
                 qPrintable(QString::number(backend.endlessBodyBytes())));
    }

    // The announced length only sizes the body buffer: a length past the
    // bound (up to the largest 64-bit one) is refused without taking that
    // memory, and a compressed body several times its announced length still
    // arrives whole.
    void announcedLengthIsOnlyAHint_data()
    {
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<bool>("refused");
        QTest::newRow("past the bound") << QByteArray::number(JsonRequestClient::maxReplyBytes + 1) << true;
        QTest::newRow("largest 64-bit length") << QByteArray("9223372036854775807") << true;
        QTest::newRow("gzip body, length of the packed bytes") << QByteArray() << false;
    }
    void announcedLengthIsOnlyAHint()
    {
        QFETCH(QByteArray, length);
        QFETCH(bool, refused);
        FakeBackend backend;
        QVERIFY(backend.start());
        const QByteArray body = "{\"games\":[" + QByteArray("{\"id\":1,\"title\":\"Game\"},").repeated(20000) + "{}]}";
        FakeReply reply;
        if (refused) {
            reply.raw = "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: " + length + "\r\n\r\n"
                        + body.left(64 * 1024);
        } else {
            const QByteArray packed = gzipped(body);
            QVERIFY(packed.size() * 10 < body.size());
            reply = FakeReply::text(packed, 200, "application/json");
            reply.headers.append(qMakePair(QByteArray("content-encoding"), QByteArray("gzip")));
        }
        backend.route("GET", "/list", reply);
        JsonRequestClient client(backend.baseUrl(), 5s);
        if (refused) {
            const auto error = transportErrorOf([&] { awaitTask(client.get("/list")); });
            QVERIFY(error.has_value());
            QCOMPARE(error->kind(), TransportFailureKind::tooLarge);
        } else {
            QCOMPARE(awaitTask(client.get("/list")).body, body);
        }
    }

    void eachStepHasItsOwnTimeout()
    {
        // 300 ms to the status and 300 ms more for the body: each under the
        // 500 ms step limit, together over it.
        FakeBackend backend;
        QVERIFY(backend.start());
        FakeReply slow = FakeReply::json({{"a", std::string(64, 'x')}});
        slow.delayBeforeHeadersMs = 300;
        slow.bytesPerChunk = 40;
        slow.chunkIntervalMs = 150;
        backend.route("GET", "/slow", slow);
        JsonRequestClient client(backend.baseUrl(), 500ms);
        QCOMPARE(awaitTask(client.get("/slow")).status, 200);
    }

    void overrideRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<AddressOverrideRule>("rule");
        QTest::addColumn<QString>("expected"); // empty: no override
        QTest::newRow("empty") << "" << AddressOverrideRule::backend << "";
        QTest::newRow("spaces") << "   " << AddressOverrideRule::web << "";
        QTest::newRow("bare host backend") << " host.test " << AddressOverrideRule::backend << "http://host.test";
        QTest::newRow("bare host web") << "host.test" << AddressOverrideRule::web << "https://host.test";
        QTest::newRow("keeps path") << "https://h.test/base/" << AddressOverrideRule::backend << "https://h.test/base/";
        QTest::newRow("no host") << "file:///tmp/x" << AddressOverrideRule::web << "";
        QTest::newRow("scheme only") << "https://" << AddressOverrideRule::web << "";
    }
    void overrideRule()
    {
        QFETCH(QString, text);
        QFETCH(AddressOverrideRule, rule);
        QFETCH(QString, expected);
        const auto parsed = LauncherBackendConfig::parseOverride(text, rule);
        QCOMPARE(parsed.has_value(), !expected.isEmpty());
        if (parsed)
            QCOMPARE(parsed->toString(), expected);
    }
};

QTEST_GUILESS_MAIN(JsonRequestTest)
#include "test_json_request.moc"
