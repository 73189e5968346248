// The payments client: request shape, the whole-number rule, balance and
// package readers, and its failure kinds.
#include "await_task.h"
#include "core/backend/payments_api.h"
#include "fake_backend.h"
#include "sample_users.h"

#include <QTest>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Lets the enum serve as a test data column. The macro specialises a Qt template, so it has to
// stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(velmoro::PaymentsFailure)

namespace {

// The id and token turn up literally in the request bodies expected below, so changing them means
// changing those strings too.
LauncherUser player()
{
    return velmoro::testing::sampleUser({.userId = "42", .accessToken = "tok"});
}

// Turns the client's exception into a value, so a case can check its kind and text after the call.
// Empty means that nothing was thrown. An exception of another type is not caught here and fails
// the case.
template <typename F> std::optional<PaymentsApiException> paymentsErrorOf(F &&run)
{
    try {
        run();
    } catch (const PaymentsApiException &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

// One fake server serves the whole run, and nothing resets it between cases: routes and recorded
// requests carry over. Cases run in the order they are declared, so one that reads the first
// recorded request depends on what ran before it.
class PaymentsApiTest : public QObject {
    Q_OBJECT
    FakeBackend backend;

private slots:
    // If the server does not start, QTest skips the remaining cases instead of letting each fail
    // on its own.
    void initTestCase() { QVERIFY(backend.start()); }

    void wholeOrmels_data()
    {
        // Raw JSON, so the rows with inner quotes test strings and the others test numbers,
        // booleans or null.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("integer") << QByteArray("150") << qint64(150);
        // A real passes when it has no fraction: 150.0 is 150, while 150.5 below is refused, not
        // rounded.
        QTest::newRow("whole real") << QByteArray("150.0") << qint64(150);
        QTest::newRow("fraction") << QByteArray("150.5") << qint64(-1);
        QTest::newRow("fraction text") << QByteArray(R"("150.5")") << qint64(-1);
        // Text has to be plain digits with an optional minus. An exponent or a plus sign is
        // refused, even where the number meant is whole.
        QTest::newRow("exponent text") << QByteArray(R"("1e3")") << qint64(-1);
        QTest::newRow("bool") << QByteArray("true") << qint64(-1);
        QTest::newRow("negative text with blanks") << QByteArray(R"("  -20 ")") << qint64(-20);
        QTest::newRow("plus sign") << QByteArray(R"("+5")") << qint64(-1);
        // Twenty digits exceed the largest qint64, about 9.2e18, so the result must be none
        // instead of a wrapped or clamped number.
        QTest::newRow("too big") << QByteArray(R"("99999999999999999999")") << qint64(-1);
        QTest::newRow("null") << QByteArray("null") << qint64(-1);
    }
    void wholeOrmels()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        const Json value = Json::parse(json.toStdString());
        const auto parsed = PaymentsApi::parseWholeOrmels(&value);
        // -1 stands for "no value", so the table cannot hold a real balance of -1; the negative
        // row uses -20.
        QCOMPARE(parsed.value_or(-1), expected);
    }

    void balanceRequestAndReply()
    {
        // The balance comes as text and below zero, and both are accepted. The blank currency
        // gives way to the default, ORMELS.
        backend.route("POST", "/balance",
                      FakeReply::json({{"type", "success"}, {"balance", "-20"}, {"currency", " "}}));
        PaymentsApi api(backend.baseUrl());
        const auto balance = awaitTask(api.fetchBalance(player()));
        QCOMPARE(balance.balance(), -20);
        QCOMPARE(balance.currency(), "ORMELS");
        // Takes the first recorded request, which is this one because no earlier case calls
        // /balance.
        const auto request = backend.requestsTo("/balance").value(0);
        // Compared byte for byte, so the order of the keys and the absence of blanks count as
        // well.
        QCOMPARE(request.body, QByteArray(R"({"userId":"42","accessToken":"tok"})"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("user-agent"), QByteArray("VelmoroLauncher/1.0"));
    }

    void balanceBodyIsUtf8()
    {
        // "€" and "ж" lie outside Latin-1, which sent them as "?".
        backend.route("POST", "/balance", FakeReply::json({{"type", "success"}, {"balance", 1}}));
        PaymentsApi api(backend.baseUrl());
        // Drops the request of the case before; otherwise value(0) below would return that one.
        backend.clearRequests();
        awaitTask(api.fetchBalance(velmoro::testing::sampleUser({.userId = "ж42", .accessToken = "tök€n"})));
        const auto request = backend.requestsTo("/balance").value(0);
        // Checks the bytes as UTF-8 text first, then, on the next line, that a JSON parser reads
        // the same token from them.
        QCOMPARE(QString::fromUtf8(request.body), QString(R"({"userId":"ж42","accessToken":"tök€n"})"));
        QCOMPARE(request.json()["accessToken"].get<std::string>(), std::string("tök€n"));
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<PaymentsFailure>("failure");
        QTest::addColumn<QString>("message"); // empty: not checked
        const auto server = PaymentsFailure::server;
        // The empty "error" is passed over and "message" explains the refusal. With neither, the
        // next row gets "unknown".
        QTest::newRow("refusal uses message")
            << 200 << QByteArray(R"({"type":"error","error":"","message":"no wallet"})") << server
            << "Payments service refused the balance request: no wallet";
        QTest::newRow("refusal unknown") << 200 << QByteArray(R"({"type":"error"})") << server
                                         << "Payments service refused the balance request: unknown";
        // The envelope says success, yet 1.5 ormels breaks the whole-number rule, so the call
        // fails instead of rounding.
        QTest::newRow("fractional balance") << 200 << QByteArray(R"({"type":"success","balance":1.5})") << server
                                            << "Payments service returned a non-integer ormel balance.";
        QTest::newRow("http status") << 502 << QByteArray("{}") << server
                                     << "Payments service returned HTTP 502 for /balance.";
        QTest::newRow("array") << 200 << QByteArray("[]") << server
                               << "Payments service returned invalid JSON for /balance.";
        QTest::newRow("not json") << 200 << QByteArray("oops") << server << "";
        // -1 and -2 are not HTTP statuses but signals to the test body: a late answer, and a body
        // that breaks off.
        QTest::newRow("too slow") << -1 << QByteArray("{}") << PaymentsFailure::network << "";
        // A transport failure is a network failure at every step, the body read included.
        QTest::newRow("cut off in the body")
            << -2 << QByteArray(R"({"type":"success","balance":12345})") << PaymentsFailure::network << "";
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(PaymentsFailure, failure);
        QFETCH(QString, message);
        // Raises the signals -1 and -2 to 200, so that in those rows the delay or the cut is what
        // fails, not the status.
        FakeReply reply = FakeReply::text(body, qMax(status, 200), "application/json");
        if (status == -1)
            reply.delayBeforeHeadersMs = 10000;
        // The body in that row is valid JSON with a balance, so what must be reported is the
        // broken transfer, not a parse error.
        reply.truncateBody = status == -2;
        backend.route("POST", "/balance", reply);
        // A short limit only where it is the case: a loaded machine may take longer for any answer.
        PaymentsApi api(backend.baseUrl(), status == -1 ? 300ms : 10s);
        // The client outlives the wait, since the awaited task belongs to a call on it.
        const auto error = paymentsErrorOf([&] { awaitTask(api.fetchBalance(player())); });
        QVERIFY(error);
        QCOMPARE(error->failure(), failure);
        // These rows end in wording from the parser or the network layer, so the failure kind is
        // checked but not the text.
        if (!message.isEmpty())
            QCOMPARE(error->message(), message);
    }

    void packages()
    {
        // "items" is null, so the reader goes on to "packages", an object whose keys play no part
        // in the ids. Amounts and prices come under several key names, as numbers or as text.
        backend.route("GET", "/topup/packages",
                      FakeReply::json(Json::parse(R"({"type":"success","items":null,"packages":{
            "a":{"id":"p100a","ormelsAmount":100,"price":99},
            "b":{"id":"p500","ormelsAmount":null,"amount":500,"realMoneyAmount":"499","title":" Big ",
                 "realMoneyCurrency":"EUR","googleProductId":" g ","appStoreProductId":"  "},
            "c":{"id":"p100b","ormels":"100","price":100.0,"available":"false"},
            "d":{"id":"zero","amount":0,"price":1},
            "e":{"id":"noprice","amount":5},
            "f":{"id":"gone","amount":7,"price":1,"available":false},
            "g":{"amount":9,"price":1},
            "h":"not an object"}})")));
        PaymentsApi api(backend.baseUrl());
        const auto list = awaitTask(api.fetchTopUpPackages());
        QStringList ids;
        for (const auto &package : list)
            ids << package.id();
        // The larger amount comes first, 500 before the two of 100. "d" has a zero amount, "e" no
        // price, "g" no id, and "h" is not an object, so they are dropped. "f" goes because its
        // flag is the boolean false; the text "false" on "c" does not hide it.
        QCOMPARE(ids, QStringList({"p500", "p100a", "p100b"}));
        QCOMPARE(list[0].title(), "Big");
        // Read from "realMoneyAmount", given as the text "499", since this package has no "price".
        QCOMPARE(list[0].priceMinor(), 499);
        QCOMPARE(list[0].currency(), "EUR");
        QCOMPARE(list[0].googleProductId().value_or(""), "g");
        // A blank product id counts as missing, while " g " above is merely trimmed.
        QVERIFY(!list[0].appleProductId());
        // Without a title one is made from the amount, and without a currency USD is assumed.
        QCOMPARE(list[1].title(), "100 ORMELS");
        QCOMPARE(list[1].currency(), "USD");
        // The package list is asked for without an account: no id or token goes into the address.
        QVERIFY(backend.requestsTo("/topup/packages").value(0).rawQuery.isEmpty());

        // Replaces the route set above, so the same client now meets a refusal. The blanks round
        // the message are trimmed.
        backend.route("GET", "/topup/packages", FakeReply::json({{"type", "error"}, {"message", " closed "}}));
        const auto error = paymentsErrorOf([&] { awaitTask(api.fetchTopUpPackages()); });
        QCOMPARE(error->message(), "Payments service refused the package list: closed");
    }
};

QTEST_GUILESS_MAIN(PaymentsApiTest)
#include "test_payments_api.moc"
