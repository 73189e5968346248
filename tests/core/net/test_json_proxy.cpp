// JSON requests through a proxy that asks for Basic credentials, as an
// office network may: the credentials come from the proxy's address
// (https_proxy=http://user:password@host:port), are given once for each
// challenge, and appear in no text and no log line. The origin's name
// resolves nowhere, so only the proxy reaches it.
#include "await_task.h"
#include "fake_backend.h"
#include "local_proxy.h"
#include "local_tls.h"
#include "proxy_environment.h"
#include "startup_log_reader.h"

#include "core/backend/auth_api.h"
#include "core/net/json_request.h"
#include "core/startup/startup_diagnostics.h"
#include "platform/fakes/fake_environment.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace velmoro;
using namespace velmoro::testing;
using namespace std::chrono_literals;

namespace {

const QString kUser = QStringLiteral("player-7");
// Characters an address must percent-encode, so a raw copy would show.
const QString kPassword = QStringLiteral("p@ss:w/rd%1");

struct Outcome {
    std::optional<HttpReply> reply;
    std::optional<TransportError> error;
};

Outcome ping(JsonRequestClient &client)
{
    Outcome outcome;
    try {
        outcome.reply = awaitTask(client.get("/v1/ping"));
    } catch (const TransportError &error) {
        outcome.error = error;
    }
    return outcome;
}

bool carriesCredentials(const ProxiedRequest &request)
{
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [](const auto &header) { return header.first == "proxy-authorization"; });
}

struct Tally {
    int challenged = 0; // 407s sent
    int answered = 0;   // requests that carried credentials
    int tunnels = 0;    // CONNECTs let through (Qt sends nothing else for https)
};

Tally tally(const LocalProxy &proxy)
{
    Tally tally;
    for (const ProxiedRequest &request : proxy.requests()) {
        tally.challenged += request.challenged ? 1 : 0;
        tally.answered += carriesCredentials(request) ? 1 : 0;
        tally.tunnels += request.method == "CONNECT" && !request.challenged ? 1 : 0;
    }
    return tally;
}

} // namespace

class JsonProxyTest : public QObject {
    Q_OBJECT
    FakeBackend origin;
    LocalProxy proxy;
    QTemporaryDir home;
    std::optional<TrustLocalCertificate> trust;
    std::optional<ProxyEnvironment> environment;

    QUrl originBase() const
    {
        QUrl base = origin.baseUrl();
        base.setHost(kProxiedOriginHost);
        return base;
    }
    void verifyLogHoldsNoSecret()
    {
        const QStringList lines = startupLogLines(startupLogPath(home.path()));
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(kPassword) && !line.contains(QUrl::toPercentEncoding(kPassword)), qPrintable(line));
            QVERIFY2(!line.contains(kUser), qPrintable(line));
        }
    }

private slots:
    void initTestCase()
    {
        // Whatever Qt or we would write about the proxy lands here.
        StartupDiagnostics::initialize({}, FakeEnvironment().set(QStringLiteral("LOCALAPPDATA"), home.path()));
        StartupDiagnostics::installErrorHandlers();
        trust.emplace();
        environment.emplace();
        QVERIFY(origin.startTls());
        QVERIFY(proxy.start());
        proxy.requireCredentials(kUser, kPassword);
        origin.route("GET", "/v1/ping", FakeReply::json({{"ok", true}}));
        origin.route("POST", "/login/launcherPC",
                     FakeReply::json({{"type", "success"}, {"userId", 7}, {"token", "t-1"}}));
    }
    void init()
    {
        origin.clearRequests();
        proxy.clearRequests();
    }
    void cleanupTestCase() { StartupDiagnostics::resetForTests(); }

    // Parallel requests open tunnels of their own: each challenge is answered
    // once, and each request arrives.
    void rightCredentialsReachTheOrigin()
    {
        qputenv("https_proxy", proxy.address(kUser, kPassword));
        JsonRequestClient client(originBase(), 5s);
        auto first = client.get("/v1/ping");
        auto second = client.get("/v1/ping");
        auto third = client.get("/v1/ping");
        for (auto *task : {&first, &second, &third}) {
            const HttpReply reply = awaitTask(std::move(*task));
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.body, QByteArray(R"({"ok":true})"));
        }
        QCOMPARE(origin.requestsTo("/v1/ping").size(), 3);
        const Tally seen = tally(proxy);
        QVERIFY(seen.tunnels >= 1);
        QCOMPARE(seen.answered, seen.tunnels);    // every answer let through
        QVERIFY(seen.challenged <= seen.tunnels); // and none given twice
        verifyLogHoldsNoSecret();
    }

    void signInPassesThroughTheProxy()
    {
        qputenv("https_proxy", proxy.address(kUser, kPassword));
        AuthApi api(originBase());
        const LauncherUser user = awaitTask(api.signIn("demo", "password"));
        QCOMPARE(user.accessToken(), QString("t-1"));
        QCOMPARE(origin.requestsTo("/login/launcherPC").size(), 1);
    }

    // Refused credentials end the request with a text naming the host and
    // what the proxy did, after one answer: never a loop of challenges.
    void refusedCredentialsFailOnce_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("answers");
        QTest::newRow("wrong password") << proxy.address(kUser, kPassword + "x") << 1;
        QTest::newRow("wrong user") << proxy.address(kUser + "x", kPassword) << 1;
        QTest::newRow("none in the address") << proxy.address() << 0;
    }
    void refusedCredentialsFailOnce()
    {
        QFETCH(QByteArray, address);
        QFETCH(int, answers);
        qputenv("https_proxy", address);
        JsonRequestClient client(originBase(), 5s);
        const Outcome outcome = ping(client);
        QVERIFY(!outcome.reply);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), TransportFailureKind::proxyAuthentication);
        QCOMPARE(outcome.error->message(),
                 QString("The proxy refused the connection to %1: its user name or password is missing or wrong.")
                     .arg(kProxiedOriginHost));
        const Tally seen = tally(proxy);
        QCOMPARE(seen.answered, answers);
        QCOMPARE(seen.challenged, answers + 1);
        QCOMPARE(seen.tunnels, 0);
        QCOMPARE(origin.requests().size(), 0);
        verifyLogHoldsNoSecret();
    }
};

QTEST_GUILESS_MAIN(JsonProxyTest)
#include "test_json_proxy.moc"
