// Files take the proxy a player's machine sets, as the JSON requests do:
// http_proxy / https_proxy / no_proxy, read through Qt's proxy factory (the
// app keeps Qt's default, the system configuration; on Linux that is the
// environment). On a proxy-only network a player who can sign in must also
// get the files. The https origin here is named kProxiedOriginHost, which
// resolves nowhere: only the proxy reaches it. Plain http goes to loopback
// hosts only, and Qt never proxies those.
#include "desktop_fixtures.h"
#include "local_proxy.h"
#include "local_tls.h"
#include "proxy_environment.h"

#include "core/net/download_pool.h"
#include "core/net/json_request.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace velmoro;
using namespace velmoro::testing;
using namespace std::chrono_literals;

namespace {

const QByteArray kFileBody = QByteArray("velmoro file through a proxy ").repeated(2000);

QString textOf(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("<failure without a text>") : text;
}

DownloadTimings quick()
{
    DownloadTimings timings;
    timings.idleLimit = 5s;
    timings.backoffStep = 10ms;
    return timings;
}

const QString kUser = QStringLiteral("player-7");
const QString kPassword = QStringLiteral("p@ss:w/rd%1");

// The one place this file calls downloadFile: the failure text, empty on success.
QString fetchFile(const QUrl &url, const QString &target)
{
    TransferContext transfers;
    try {
        awaitTask(downloadFile(transfers, url, target, {}, std::make_shared<DownloadCancelToken>(),
                               {kFileBody.size(), sha256Hex(kFileBody)}, quick()));
        return {};
    } catch (const std::exception &error) {
        return textOf(error);
    }
}

// The one place this file calls the pool: `count` files of the same bytes
// beside `target` (the first one at it), on two threads.
QString fetchThroughPool(const QUrl &url, const QString &target, int count = 1, int workers = 2)
{
    QList<MissingFile> files;
    for (int i = 0; i < count; ++i)
        files.append(
            {i == 0 ? target : target + QString::number(i), {"game.jar", kFileBody.size(), sha256Hex(kFileBody), url}});
    try {
        awaitTask(downloadMissingFiles(std::make_shared<DownloadCancelToken>(), files, {}, {workers, quick(), 2}));
        return {};
    } catch (const std::exception &error) {
        return textOf(error);
    }
}

QString fetchJson(const QUrl &base)
{
    JsonRequestClient client(base, 5s);
    try {
        const HttpReply reply = awaitTask(client.get("/v1/ping"));
        return reply.status == 200 && reply.body == "{\"ok\":true}" ? QString()
                                                                    : QString("status %1").arg(reply.status);
    } catch (const std::exception &error) {
        return textOf(error);
    }
}

QList<QByteArray> credentialsSent(const LocalProxy &proxy)
{
    QList<QByteArray> sent;
    for (const ProxiedRequest &request : proxy.requests())
        for (const auto &[name, value] : request.headers)
            if (name == "proxy-authorization")
                sent.append(value);
    return sent;
}

QString refusalText()
{
    return QString("The proxy refused the connection to %1: its user name or password is missing or wrong.")
        .arg(kProxiedOriginHost);
}

} // namespace

class DownloadProxyTest : public QObject {
    Q_OBJECT
private:
    FakeBackend origin; // https, as every remote origin is
    FakeBackend local;  // plain http on loopback
    LocalProxy proxy;
    LocalProxy guarded; // asks for kUser and kPassword
    QTemporaryDir dir;
    std::optional<TrustLocalCertificate> trust;

private slots:
    void initTestCase()
    {
        // The app never changes this; if Qt's default were off, the JSON client would ignore the environment too.
        QVERIFY(QNetworkProxyFactory::usesSystemConfiguration());
        trust.emplace();
        QVERIFY(origin.startTls());
        QVERIFY(local.start());
        QVERIFY(proxy.start());
        QVERIFY(guarded.start());
        for (FakeBackend *backend : {&origin, &local}) {
            backend->route("GET", "/files/game.jar", FakeReply::bytes(kFileBody));
            backend->route("GET", "/v1/ping", FakeReply::json({{"ok", true}}));
        }
    }
    void init()
    {
        origin.clearRequests();
        local.clearRequests();
        proxy.clearRequests();
        guarded.clearRequests();
    }

    QUrl proxiedFile() const
    {
        QUrl file = origin.baseUrl().resolved(QUrl("/files/game.jar"));
        file.setHost(kProxiedOriginHost);
        return file;
    }

    void reachesTheOriginAsTheEnvironmentSays_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QByteArray>("variable"); // set to the proxy's address
        QTest::addColumn<QByteArray>("noProxy");
        QTest::addColumn<bool>("plainLoopback");
        QTest::addColumn<bool>("viaProxy");
        const QByteArray origin = kProxiedOriginHost;
        for (const QString client : {"file", "pool", "json"}) {
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(client + ", " + name));
            };
            row("https_proxy: a CONNECT tunnel")
                << client << QByteArray("https_proxy") << QByteArray() << false << true;
            // Qt takes http_proxy for https too when https_proxy is not set.
            row("http_proxy alone: a CONNECT tunnel")
                << client << QByteArray("http_proxy") << QByteArray() << false << true;
            row("a no_proxy host: direct") << client << QByteArray("https_proxy") << origin << false << false;
            row("plain http to loopback: direct")
                << client << QByteArray("http_proxy") << QByteArray() << true << false;
        }
    }
    void reachesTheOriginAsTheEnvironmentSays()
    {
        QFETCH(QString, client);
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, noProxy);
        QFETCH(bool, plainLoopback);
        QFETCH(bool, viaProxy);
        const ProxyEnvironment environment;
        qputenv(variable.constData(), proxy.address());
        if (!noProxy.isEmpty())
            qputenv("no_proxy", noProxy);

        FakeBackend &server = plainLoopback ? local : origin;
        QUrl base = server.baseUrl();
        if (!plainLoopback)
            base.setHost(kProxiedOriginHost);
        const QUrl file = base.resolved(QUrl("/files/game.jar"));
        const QString target = dir.filePath(QString(QTest::currentDataTag()).replace(':', '_') + "/game.jar");
        const QString failure = client == "json"   ? fetchJson(base)
                                : client == "pool" ? fetchThroughPool(file, target)
                                                   : fetchFile(file, target);

        const QList<ProxiedRequest> carried = proxy.requests();
        if (viaProxy) {
            QCOMPARE(failure, QString());
            QVERIFY(!carried.isEmpty());
            for (const ProxiedRequest &request : carried) {
                QCOMPARE(request.method, QByteArray("CONNECT"));
                QCOMPARE(request.host, QByteArray(kProxiedOriginHost));
                QCOMPARE(request.port, origin.port());
            }
        } else {
            QCOMPARE(carried.size(), 0);
        }
        if (viaProxy || plainLoopback) {
            QCOMPARE(server.requestsTo(client == "json" ? "/v1/ping" : "/files/game.jar").size(), 1);
            if (client != "json")
                QCOMPARE(readFile(target), kFileBody);
        } else {
            // The name resolves nowhere, so going direct cannot reach it.
            QVERIFY(!failure.isEmpty());
            QCOMPARE(origin.requests().size(), 0);
        }
        if (plainLoopback)
            QCOMPARE(failure, QString());
    }

    // Files pass a proxy whatever scheme it asks for, as sign-in does; the
    // password goes out only in the scheme the proxy offers, never as Basic
    // before anything asked.
    void filesPassAProxyThatAsksForCredentials_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("scheme");
        for (const QString client : {"file", "pool", "json"}) {
            QTest::newRow(qPrintable(client + ", Digest")) << client << int(LocalProxy::Scheme::digest);
            QTest::newRow(qPrintable(client + ", Basic")) << client << int(LocalProxy::Scheme::basic);
        }
    }
    void filesPassAProxyThatAsksForCredentials()
    {
        QFETCH(QString, client);
        QFETCH(int, scheme);
        const ProxyEnvironment environment;
        guarded.requireCredentials(kUser, kPassword, LocalProxy::Scheme(scheme));
        qputenv("https_proxy", guarded.address(kUser, kPassword));
        const QString target = dir.filePath(QString(QTest::currentDataTag()).replace(", ", "-") + "/game.jar");
        QUrl base = origin.baseUrl();
        base.setHost(kProxiedOriginHost);
        const QString failure = client == "json"   ? fetchJson(base)
                                : client == "pool" ? fetchThroughPool(proxiedFile(), target, 4)
                                                   : fetchFile(proxiedFile(), target);
        QCOMPARE(failure, QString());
        if (client != "json")
            QCOMPARE(readFile(target), kFileBody);
        const QList<ProxiedRequest> carried = guarded.requests();
        QVERIFY(!carried.isEmpty());
        const QList<QByteArray> sent = credentialsSent(guarded);
        QVERIFY(!sent.isEmpty());
        for (const QByteArray &value : sent)
            QVERIFY2(value.startsWith(scheme == int(LocalProxy::Scheme::digest) ? "Digest " : "Basic "),
                     value.constData());
        // The first request of all asks without credentials: nothing offered a scheme yet.
        QVERIFY(std::none_of(carried.first().headers.begin(), carried.first().headers.end(),
                             [](const auto &header) { return header.first == "proxy-authorization"; }));
    }

    // Refused credentials end every file of the run at once with the JSON
    // client's text: sent once for the host, never retried, never given to
    // another transfer (an office may lock the account after a few).
    void refusedCredentialsEndTheRunAtOnce_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QString>("password");
        for (const QString client : {"file", "pool"}) {
            QTest::newRow(qPrintable(client + ", Basic, wrong password"))
                << client << int(LocalProxy::Scheme::basic) << kPassword + "x";
            QTest::newRow(qPrintable(client + ", Digest, wrong password"))
                << client << int(LocalProxy::Scheme::digest) << kPassword + "x";
            QTest::newRow(qPrintable(client + ", none given")) << client << int(LocalProxy::Scheme::basic) << "";
        }
    }
    void refusedCredentialsEndTheRunAtOnce()
    {
        QFETCH(QString, client);
        QFETCH(int, scheme);
        QFETCH(QString, password);
        const ProxyEnvironment environment;
        guarded.requireCredentials(kUser, kPassword, LocalProxy::Scheme(scheme));
        qputenv("https_proxy", password.isEmpty() ? guarded.address() : guarded.address(kUser, password));
        const QString target = dir.filePath(QString(QTest::currentDataTag()).replace(", ", "-") + "/game.jar");
        const QString failure =
            client == "pool" ? fetchThroughPool(proxiedFile(), target, 40, 8) : fetchFile(proxiedFile(), target);
        QCOMPARE(failure, refusalText());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY2(credentialsSent(guarded).size() <= 1, qPrintable(QString::number(credentialsSent(guarded).size())));
        QCOMPARE(origin.requestsTo("/files/game.jar").size(), 0);
        if (!password.isEmpty())
            QVERIFY(guarded.requests().size() <= 2); // the probe and its one answer, nothing after
    }
};

QTEST_GUILESS_MAIN(DownloadProxyTest)
#include "test_download_proxy.moc"
