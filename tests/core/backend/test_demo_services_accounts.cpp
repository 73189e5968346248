// The demo services answer every call of the account, payments and
// registration e-mail clients, so the launcher works end to end locally.
#include "await_task.h"
#include "core/backend/auth_api.h"
#include "core/backend/payments_api.h"
#include "core/backend/registration_email_api.h"
#include "demo_services_process.h"
#include "sample_users.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::stopDemoServices;

// One service process serves both tests, and Qt Test runs the slots in the order they are
// declared, so wallet starts from whatever accountJourney left behind.
class DemoServicesTest : public QObject {
    Q_OBJECT
    QProcess demo;
    QUrl base;

private slots:
    void initTestCase()
    {
        // Port 0 lets the system pick a free port, so the address is only known once the program
        // prints it.
        demo.start(QStringLiteral(VELMORO_DEMO_SERVICES_PROGRAM), {"--port", "0"});
        QVERIFY(demo.waitForStarted());
        // Waiting for a full line keeps readLine from handing back half an address.
        QTRY_VERIFY_WITH_TIMEOUT(demo.canReadLine(), 10000);
        const auto match = QRegularExpression("listening on (\\S+)").match(QString::fromUtf8(demo.readLine()));
        QVERIFY(match.hasMatch());
        base = QUrl(match.captured(1));
    }
    void cleanupTestCase() { stopDemoServices(demo); }

    void accountJourney()
    {
        AuthApi auth(base);
        // The outcome becomes a value that can be compared after the try block. A sign-in that
        // wrongly succeeds falls through to validation, which fails the comparison below.
        const auto wrong = [&] {
            try {
                awaitTask(auth.signIn("demo", "not-it"));
            } catch (const AuthException &e) {
                return e.kind();
            }
            return AuthFailureKind::validation;
        }();
        QCOMPARE(wrong, AuthFailureKind::incorrectPassword);

        const LauncherUser user = awaitTask(auth.signIn("demo", "velmoro-demo"));
        QVERIFY(user.hasModerationClaim());
        const LauncherUser restored =
            awaitTask(auth.validateToken({.userId = user.userId(), .accessToken = user.accessToken()}));
        QCOMPARE(restored.login(), "demo");
        QCOMPARE(awaitTask(auth.fetchEmailBinding(user)).email(), "demo@velmoro.test");
        // The new password comes first and the current one second. The second call puts the old
        // password back, because wallet signs in as demo with velmoro-demo afterwards.
        awaitTask(auth.changePassword("velmoro-demo-2", "velmoro-demo", user));
        awaitTask(auth.changePassword("velmoro-demo", "velmoro-demo-2", user));
        awaitTask(auth.signOut(user));
        // The same id and token pair was accepted a few lines up, so only the sign-out can be the
        // reason for the refusal.
        QVERIFY_THROWS_EXCEPTION(
            AuthException, awaitTask(auth.validateToken({.userId = user.userId(), .accessToken = user.accessToken()})));

        const LauncherUser fresh = awaitTask(auth.registerAccount("fresh@velmoro.test", "en", "fresh-pass", "fresh"));
        QCOMPARE(fresh.email().value_or(""), "fresh@velmoro.test");
        // The e-mail address works in place of the login and leads to the same account.
        QCOMPARE(awaitTask(auth.signIn("fresh@velmoro.test", "fresh-pass")).userId(), fresh.userId());
        RegistrationEmailApi mail(base);
        QCOMPARE(awaitTask(mail.sendRegistrationPassword("fresh@velmoro.test", "fresh", "fresh-pass")).delivery,
                 RegistrationEmailDelivery::sent);
    }

    // A wallet per account; the checkout page signs in on its own and credits
    // the account that bought there, whichever wallet was asked for last.
    void wallet()
    {
        AuthApi auth(base);
        const LauncherUser user = awaitTask(auth.signIn("player", "player-demo"));
        const LauncherUser demoUser = awaitTask(auth.signIn("demo", "velmoro-demo"));
        PaymentsApi payments(base);
        QCOMPARE(awaitTask(payments.fetchBalance(user)).balance(), 1250);
        const auto packages = awaitTask(payments.fetchTopUpPackages());
        QCOMPARE(packages.size(), 4);
        QCOMPARE(packages.first().amount(), 2500);
        QCOMPARE(packages.first().title(), "2500 ORMELS");

        // Demo's wallet is asked for last before the purchase. If the checkout credited the last
        // wallet read, demo would show 1350 below instead of 1250.
        QCOMPARE(awaitTask(payments.fetchBalance(demoUser)).balance(), 1250);
        QNetworkAccessManager network;
        // Takes ownership of the reply and frees it on return. The wait result is dropped on
        // purpose: after 10 seconds without an end, the text is whatever arrived, and the contains
        // checks decide.
        const auto page = [&](QNetworkReply *started) {
            std::unique_ptr<QNetworkReply> reply(started);
            (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 10000);
            return QString::fromUtf8(reply->readAll());
        };
        QVERIFY(page(network.get(QNetworkRequest(base.resolved(QUrl("/ua/balance?packageId=ormels-100")))))
                    .contains("name=\"password\""));
        const auto buy = [&](const QByteArray &form) {
            QNetworkRequest request(base.resolved(QUrl("/balance/checkout")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            return page(network.post(request, form));
        };
        // The refused attempt must cost and credit nothing. The balance read later is 1250 + 100 =
        // 1350, so exactly one of the two purchases counted.
        QVERIFY(buy("packageId=ormels-100&login=player&password=wrong").contains("wrong"));
        QVERIFY(buy("packageId=ormels-100&login=player&password=player-demo").contains("100 Ormels were added"));
        QCOMPARE(awaitTask(payments.fetchBalance(user)).balance(), 1350);
        QCOMPARE(awaitTask(payments.fetchBalance(demoUser)).balance(), 1250);

        // A session opens no other account's wallet.
        const LauncherUser forged = velmoro::testing::sampleUser(
            {.userId = user.userId(), .login = "player", .accessToken = demoUser.accessToken()});
        // The token is live but was issued to demo, while the id is the player's, so the pair has
        // to be checked together and not each part alone.
        QVERIFY_THROWS_EXCEPTION(PaymentsApiException, awaitTask(payments.fetchBalance(forged)));
    }
};

QTEST_GUILESS_MAIN(DemoServicesTest)
#include "test_demo_services_accounts.moc"
