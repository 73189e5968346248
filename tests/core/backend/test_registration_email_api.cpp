// The registration e-mail client: body, status table and failures.
#include "await_task.h"
#include "core/backend/registration_email_api.h"
#include "fake_backend.h"

#include <QTest>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using Json = nlohmann::ordered_json;

// Needed for the enum to be a test data column; it stands outside the namespaces because it
// specialises a Qt template.
Q_DECLARE_METATYPE(velmoro::RegistrationEmailDelivery)

class RegistrationEmailApiTest : public QObject {
    Q_OBJECT
    FakeBackend backend;

private slots:
    // The server has to be up before a case asks for its base address. A failure here skips the
    // rest of the run.
    void initTestCase() { QVERIFY(backend.start()); }

    void statusTable_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<RegistrationEmailDelivery>("delivery");
        QTest::addColumn<QString>("reason"); // empty: none
        // The reply carries a reason, but a sent mail reports none: "x" must be dropped.
        QTest::newRow("sent") << QByteArray(R"({"status":"sent","reason":"x"})") << RegistrationEmailDelivery::sent
                              << "";
        // "disabled" is reported as skipped, and the status word itself becomes the reason because
        // the reply gives no other.
        QTest::newRow("disabled") << QByteArray(R"({"status":"disabled"})") << RegistrationEmailDelivery::skipped
                                  << "disabled";
        QTest::newRow("skipped with reason")
            << QByteArray(R"({"status":"skipped","reason":"quota"})") << RegistrationEmailDelivery::skipped << "quota";
        QTest::newRow("empty object") << QByteArray("{}") << RegistrationEmailDelivery::failed << "unknown";
        // Status words are matched with their case. "SENT" is an unknown status and so a failure,
        // the same as no status at all.
        QTest::newRow("capital SENT") << QByteArray(R"({"status":"SENT"})") << RegistrationEmailDelivery::failed
                                      << "unknown";
    }
    void statusTable()
    {
        QFETCH(QByteArray, reply);
        QFETCH(RegistrationEmailDelivery, delivery);
        QFETCH(QString, reason);
        backend.route("POST", "/base/v1/registration-email", FakeReply::json(Json::parse(reply)));
        QUrl base = backend.baseUrl();
        // With a path in the base address the endpoint must be joined below it: /base/ leads to
        // /base/v1/registration-email, not to /v1/registration-email.
        base.setPath("/base/");
        RegistrationEmailApi api(base);
        const auto status = awaitTask(api.sendRegistrationPassword(" New@Mail.TEST ", " newbie ", " pw "));
        QCOMPARE(status.delivery, delivery);
        QCOMPARE(status.reason.value_or(""), reason);
        // Each row adds a request to the same server, so the latest one belongs to this row.
        const auto request = backend.requestsTo("/base/v1/registration-email").last();
        // The address is trimmed and put in lower case and the login is trimmed, but the password
        // goes out unchanged: its blanks may be part of it.
        QCOMPARE(request.body, QByteArray(R"({"email":"new@mail.test","login":"newbie","password":" pw "})"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // empty: not checked
        QTest::newRow("http") << 503 << QByteArray("{}") << "Launcher backend returned HTTP 503.";
        QTest::newRow("array") << 200 << QByteArray("[]") << "Launcher backend returned an invalid response.";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << "";
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // This base address has no path of its own, so the endpoint sits directly under the root.
        backend.route("POST", "/v1/registration-email", FakeReply::text(body, status, "application/json"));
        RegistrationEmailApi api(backend.baseUrl());
        try {
            awaitTask(api.sendRegistrationPassword("a@b.c", "demo", "secret-pw"));
            // Reached when the call succeeds; without it, such a row would pass with nothing
            // checked.
            QFAIL("no exception");
        } catch (const RegistrationEmailException &e) {
            if (!message.isEmpty())
                QCOMPARE(e.message(), message);
            // Runs for each row, also where the wording is left open: the password must not leak
            // into an error text that could be shown or logged.
            QVERIFY(!e.message().contains("secret-pw"));
        }
    }

    void refusesPlainHttpToARemoteHost()
    {
        RegistrationEmailApi api(QUrl("http://launcher.velmoro.net"));
        // The password travels in the body, so a remote address without TLS is refused. The client
        // is built outside the macro, which means the refusal has to come from the send, not from
        // the constructor.
        QVERIFY_THROWS_EXCEPTION(RegistrationEmailException,
                                 awaitTask(api.sendRegistrationPassword("a@b.c", "d", "pw")));
    }
};

QTEST_GUILESS_MAIN(RegistrationEmailApiTest)
#include "test_registration_email_api.moc"
