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

#include "core/net/curl_connection.h"
#include "core/net/download_pool.h"
#include "core/net/json_request.h"

#include <QElapsedTimer>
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
QString fetchFile(const QUrl &url, const QString &target, DownloadTimings timings = quick(),
                  std::shared_ptr<curl_connection::RunSettings> settings = {})
{
    TransferContext transfers;
    DownloadDestination destination;
    destination.settings = std::move(settings);
    try {
        awaitTask(downloadFile(transfers, url, target, {}, std::make_shared<DownloadCancelToken>(),
                               {kFileBody.size(), sha256Hex(kFileBody)}, timings, destination));
        return {};
    } catch (const std::exception &error) {
        return textOf(error);
    }
}

// `count` files of the same bytes beside `target` (the first one at it),
// taken from `urls` in turn.
QList<MissingFile> poolFiles(const QList<QUrl> &urls, const QString &target, int count)
{
    QList<MissingFile> files;
    for (int i = 0; i < count; ++i)
        files.append({i == 0 ? target : target + QString::number(i),
                      {"game.jar", kFileBody.size(), sha256Hex(kFileBody), urls[i % urls.size()]}});
    return files;
}

// The one place this file awaits the pool, on two threads: the failure text, empty on success.
QString awaitPool(QCoro::Task<> run)
{
    try {
        awaitTask(std::move(run));
        return {};
    } catch (const std::exception &error) {
        return textOf(error);
    }
}

QCoro::Task<> startPool(const QList<MissingFile> &files, int workers, DownloadTimings timings = quick(),
                        DownloadCancelTokenPtr token = std::make_shared<DownloadCancelToken>())
{
    return downloadMissingFiles(std::move(token), files, {}, {workers, timings, 2});
}

QString fetchThroughPool(const QUrl &url, const QString &target, int count = 1, int workers = 2,
                         DownloadTimings timings = quick())
{
    return awaitPool(startPool(poolFiles({url}, target, count), workers, timings));
}

// What every file of the pool holds under its name: the whole file or nothing.
bool noFileShort(const QList<MissingFile> &files)
{
    return std::all_of(files.begin(), files.end(), [](const MissingFile &file) {
        return !QFileInfo::exists(file.localPath) ? !QFileInfo::exists(file.localPath + ".part")
                                                  : readFile(file.localPath) == kFileBody;
    });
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

bool carries(const ProxiedRequest &request)
{
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [](const auto &header) { return header.first == "proxy-authorization"; });
}

QString refusalText()
{
    return QString("The proxy refused the connection to %1: its user name or password is missing or wrong.")
        .arg(kProxiedOriginHost);
}

// What a row asks of the test proxy beyond credentials.
enum class Misstep { none, hangOnce, dropOnce, closeAfterChallenge, bindNonces };

} // namespace

class DownloadProxyTest : public QObject {
    Q_OBJECT
private:
    FakeBackend origin; // https, as every remote origin is
    FakeBackend local;  // plain http on loopback
    FakeBackend second; // another https origin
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
        QVERIFY(second.startTls());
        second.route("GET", "/files/game.jar", FakeReply::bytes(kFileBody));
        FakeReply silent = FakeReply::bytes(kFileBody);
        silent.holdUntil = [] { return false; };
        origin.route("GET", "/files/silent.jar", silent);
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
        guarded.reset();
    }

    QUrl proxiedFile(const FakeBackend &server, const char *path = "/files/game.jar") const
    {
        QUrl file = server.baseUrl().resolved(QUrl(path));
        file.setHost(kProxiedOriginHost);
        return file;
    }
    QUrl proxiedFile() const { return proxiedFile(origin); }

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
        QTest::addColumn<bool>("socks");
        QTest::addColumn<int>("origins");
        for (const QString client : {"file", "pool"}) {
            const auto row = [&](const char *name, LocalProxy::Scheme scheme, const QString &password,
                                 bool socks = false, int origins = 1) {
                QTest::newRow(qPrintable(client + ", " + name))
                    << client << int(scheme) << password << socks << origins;
            };
            row("Basic, wrong password", LocalProxy::Scheme::basic, kPassword + "x");
            row("Digest, wrong password", LocalProxy::Scheme::digest, kPassword + "x");
            row("none given", LocalProxy::Scheme::basic, "");
            row("SOCKS5, wrong password", LocalProxy::Scheme::basic, kPassword + "x", true);
            row("SOCKS5, none given", LocalProxy::Scheme::basic, "", true);
        }
        // One proxy account, however many origins lie behind it.
        QTest::newRow("pool, two origins, Basic, wrong password")
            << "pool" << int(LocalProxy::Scheme::basic) << kPassword + "x" << false << 2;
        QTest::newRow("pool, two origins, SOCKS5, wrong password")
            << "pool" << int(LocalProxy::Scheme::basic) << kPassword + "x" << true << 2;
    }
    void refusedCredentialsEndTheRunAtOnce()
    {
        QFETCH(QString, client);
        QFETCH(int, scheme);
        QFETCH(QString, password);
        QFETCH(bool, socks);
        QFETCH(int, origins);
        const ProxyEnvironment environment;
        guarded.requireCredentials(kUser, kPassword, LocalProxy::Scheme(scheme));
        const QString user = password.isEmpty() ? QString() : kUser;
        qputenv("https_proxy", socks ? guarded.socksAddress(user, password) : guarded.address(user, password));
        const QString target = dir.filePath(QString(QTest::currentDataTag()).replace(", ", "-") + "/game.jar");
        const QList<MissingFile> files =
            poolFiles(origins == 2 ? QList{proxiedFile(), proxiedFile(second)} : QList{proxiedFile()}, target, 40);
        const QString failure = client == "pool" ? awaitPool(startPool(files, 8)) : fetchFile(proxiedFile(), target);
        QCOMPARE(failure, refusalText());
        QVERIFY(noFileShort(files));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(second.requestsTo("/files/game.jar").size(), 0);
        QVERIFY2(credentialsSent(guarded).size() <= 1, qPrintable(QString::number(credentialsSent(guarded).size())));
        QCOMPARE(origin.requestsTo("/files/game.jar").size(), 0);
        if (!password.isEmpty())
            QVERIFY(guarded.requests().size() <= 2); // the probe and its one answer, nothing after
    }

    // A proxy that takes the right password but stumbles once, answers its
    // challenge the old way or binds its nonce to a connection: the pool
    // still gets every file, and no password goes out as Basic unasked.
    void poolsPassAProxyThatStumbles_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<int>("misstep");
        QTest::addColumn<bool>("socks");
        for (const auto scheme : {LocalProxy::Scheme::basic, LocalProxy::Scheme::digest}) {
            const QString name = scheme == LocalProxy::Scheme::basic ? "Basic" : "Digest";
            const auto row = [&](const char *what, Misstep misstep) {
                QTest::newRow(qPrintable(name + ", " + what)) << int(scheme) << int(misstep) << false;
            };
            row("no answer once after the challenge", Misstep::hangOnce);
            row("connection dropped once after the challenge", Misstep::dropOnce);
            row("HTTP/1.0 407 and close", Misstep::closeAfterChallenge);
        }
        QTest::newRow("Digest, a nonce bound to its connection")
            << int(LocalProxy::Scheme::digest) << int(Misstep::bindNonces) << false;
        QTest::newRow("SOCKS5") << int(LocalProxy::Scheme::basic) << int(Misstep::none) << true;
        QTest::newRow("SOCKS5, no answer once after the credentials")
            << int(LocalProxy::Scheme::basic) << int(Misstep::hangOnce) << true;
    }
    void poolsPassAProxyThatStumbles()
    {
        QFETCH(int, scheme);
        QFETCH(int, misstep);
        QFETCH(bool, socks);
        const ProxyEnvironment environment;
        guarded.requireCredentials(kUser, kPassword, LocalProxy::Scheme(scheme));
        switch (Misstep(misstep)) {
        case Misstep::hangOnce:
            guarded.inject(LocalProxy::Fault::hang, 1);
            break;
        case Misstep::dropOnce:
            guarded.inject(LocalProxy::Fault::drop, 1);
            break;
        case Misstep::closeAfterChallenge:
            guarded.closeAfterChallenge(true);
            break;
        case Misstep::bindNonces:
            guarded.bindNonces(true);
            break;
        case Misstep::none:
            break;
        }
        qputenv("https_proxy", socks ? guarded.socksAddress(kUser, kPassword) : guarded.address(kUser, kPassword));
        DownloadTimings timings = quick();
        timings.idleLimit = 1s; // the one hang costs this much
        const QString target = dir.filePath(QString(QTest::currentDataTag()).replace(", ", "-") + "/game.jar");
        const QList<MissingFile> files = poolFiles({proxiedFile(), proxiedFile(second)}, target, 40);
        QCOMPARE(awaitPool(startPool(files, 8, timings)), QString());
        for (const MissingFile &file : files)
            QCOMPARE(readFile(file.localPath), kFileBody);
        const char *offered = socks ? "Socks5 " : scheme == int(LocalProxy::Scheme::digest) ? "Digest " : "Basic ";
        for (const QByteArray &value : credentialsSent(guarded))
            QVERIFY2(value.startsWith(offered), value.constData());
        if (!socks) {
            const QList<QPair<QByteArray, QByteArray>> first = guarded.requests().first().headers;
            QVERIFY(std::none_of(first.begin(), first.end(),
                                 [](const auto &header) { return header.first == "proxy-authorization"; }));
        }
    }

    // A file that came whole leaves the account accepted for the run, the
    // proxy stumbling once on the way or not: the run's next transfers go
    // at once, none of them trying the credentials alone again.
    void aWholeFileLeavesTheAccountAccepted_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("socks");
        QTest::addColumn<bool>("hangOnce");
        QTest::newRow("Basic") << int(LocalProxy::Scheme::basic) << false << false;
        QTest::newRow("Digest") << int(LocalProxy::Scheme::digest) << false << false;
        QTest::newRow("Digest, no answer once after the challenge") << int(LocalProxy::Scheme::digest) << false << true;
        QTest::newRow("SOCKS5") << int(LocalProxy::Scheme::basic) << true << false;
    }
    void aWholeFileLeavesTheAccountAccepted()
    {
        QFETCH(int, scheme);
        QFETCH(bool, socks);
        QFETCH(bool, hangOnce);
        const ProxyEnvironment environment;
        guarded.requireCredentials(kUser, kPassword, LocalProxy::Scheme(scheme));
        if (hangOnce)
            guarded.inject(LocalProxy::Fault::hang, 1);
        qputenv("https_proxy", socks ? guarded.socksAddress(kUser, kPassword) : guarded.address(kUser, kPassword));
        DownloadTimings timings = quick();
        timings.idleLimit = 1s; // the one hang costs this much
        const auto settings = std::make_shared<curl_connection::RunSettings>();
        const QString target = dir.filePath(QString(QTest::currentDataTag()).replace(", ", "-") + "/accepted.jar");
        QCOMPARE(fetchFile(proxiedFile(), target, timings, settings), QString());
        const curl_connection::ProxyChoice proxy = settings->proxy(nullptr, proxiedFile());
        QVERIFY(!proxy.user.isEmpty());
        QCOMPARE(settings->credentialWait().state(proxyAccount(proxy.address, proxy.user)),
                 ProxyCredentialWait::State::accepted);
    }

    // Behind a proxy with credentials the pool keeps its connections, SOCKS5
    // as an HTTP proxy: a connection per file would mean a login and a TLS
    // handshake per file. However the transfers interleave, a few
    // connections per transfer that runs at once are enough.
    void poolsKeepTheirProxyConnections_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("socks");
        QTest::newRow("HTTP proxy, Basic") << int(LocalProxy::Scheme::basic) << false;
        QTest::newRow("HTTP proxy, Digest") << int(LocalProxy::Scheme::digest) << false;
        QTest::newRow("SOCKS5") << int(LocalProxy::Scheme::basic) << true;
    }
    void poolsKeepTheirProxyConnections()
    {
        QFETCH(int, scheme);
        QFETCH(bool, socks);
        const ProxyEnvironment environment;
        guarded.requireCredentials(kUser, kPassword, LocalProxy::Scheme(scheme));
        qputenv("https_proxy", socks ? guarded.socksAddress(kUser, kPassword) : guarded.address(kUser, kPassword));
        const int workers = 4;
        const QString target = dir.filePath(QString(QTest::currentDataTag()).replace(", ", "-") + "/kept.jar");
        const QList<MissingFile> files = poolFiles({proxiedFile()}, target, 60);
        QCOMPARE(awaitPool(startPool(files, workers)), QString());
        for (const MissingFile &file : files)
            QCOMPARE(readFile(file.localPath), kFileBody);
        QCOMPARE(origin.requestsTo("/files/game.jar").size(), files.size());
        QVERIFY2(guarded.connectionsOpened() <= 2 * workers, qPrintable(QString::number(guarded.connectionsOpened())));
    }

    // Behind a proxy that took the credentials, a silent file host holds
    // every transfer of the pool at once, not one after another; behind a
    // silent proxy the waiting transfers time out with the one trying, so
    // the pool ends in about its attempts' limits, not in one per transfer.
    void aSilentHostOrProxyStallsThePoolOnce_data()
    {
        QTest::addColumn<bool>("silentProxy");
        QTest::addColumn<QStringList>("failures"); // with a 1 s limit
        const QString noData = QStringLiteral("Download timed out after 1 seconds without data.");
        // The TLS handshake's bytes (and a session ticket after it) came, no
        // byte of the answer did: that is silence, not a trickle.
        QTest::newRow("silent file host") << false << QStringList{noData};
        QTest::newRow("silent proxy") << true << QStringList{noData};
    }
    void aSilentHostOrProxyStallsThePoolOnce()
    {
        QFETCH(bool, silentProxy);
        QFETCH(QStringList, failures);
        const ProxyEnvironment environment;
        guarded.requireCredentials(kUser, kPassword, LocalProxy::Scheme::digest);
        if (silentProxy)
            guarded.inject(LocalProxy::Fault::hang, 1000, true);
        qputenv("https_proxy", guarded.address(kUser, kPassword));
        DownloadTimings timings = quick();
        timings.idleLimit = 1s;
        const int workers = 4;
        const QString target = dir.filePath(QString(QTest::currentDataTag()).replace(' ', '-') + "/silent.jar");
        const QList<MissingFile> files = poolFiles({proxiedFile(origin, "/files/silent.jar")}, target, 8);
        QElapsedTimer clock;
        clock.start();
        const QString failure = awaitPool(startPool(files, workers, timings));
        QVERIFY2(failures.contains(failure), qPrintable(failure));
        QVERIFY(noFileShort(files));
        // One transfer after another would take workers x attempts limits;
        // together they take about attempts limits.
        QVERIFY2(clock.elapsed() < workers * timings.attempts * timings.idleLimit.count() / 2,
                 qPrintable(QString::number(clock.elapsed())));
        if (silentProxy)
            QCOMPARE(origin.requestsTo("/files/silent.jar").size(), 0);
    }

    // A Digest proxy that takes the right password but forgets its nonce
    // (bound to the connection that got it, or the proxy restarted) after
    // one try came to nothing: the next attempt's stale answer meets a new
    // challenge, which is answered afresh, never read as a wrong password.
    void aStaleNonceAfterAStumbleIsAnsweredAfresh_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("bound");
        for (const QString client : {"file", "pool"}) {
            const auto row = [&](const char *name, LocalProxy::Fault fault, bool bound) {
                QTest::newRow(qPrintable(client + ", " + name)) << client << int(fault) << bound;
            };
            row("nonce bound, no answer once", LocalProxy::Fault::hang, true);
            row("nonce bound, connection dropped once", LocalProxy::Fault::drop, true);
            row("restarted during the try", LocalProxy::Fault::restart, false);
            row("nonce bound, restarted during the try", LocalProxy::Fault::restart, true);
        }
    }
    void aStaleNonceAfterAStumbleIsAnsweredAfresh()
    {
        QFETCH(QString, client);
        QFETCH(int, fault);
        QFETCH(bool, bound);
        const ProxyEnvironment environment;
        guarded.requireCredentials(kUser, kPassword, LocalProxy::Scheme::digest);
        guarded.bindNonces(bound);
        guarded.inject(LocalProxy::Fault(fault), 1);
        qputenv("https_proxy", guarded.address(kUser, kPassword));
        DownloadTimings timings = quick();
        timings.idleLimit = 1s; // the one hang costs this much
        const QString target = dir.filePath(QString(QTest::currentDataTag()).replace(", ", "-") + "/game.jar");
        const QList<MissingFile> files = poolFiles({proxiedFile(), proxiedFile(second)}, target, 40);
        const QString failure =
            client == "pool" ? awaitPool(startPool(files, 8, timings)) : fetchFile(proxiedFile(), target, timings);
        QCOMPARE(failure, QString());
        QCOMPARE(readFile(target), kFileBody);
        QVERIFY(noFileShort(files));
    }

    // "HTTP/1.0 407" and a close, with or without "content-length: 0": curl
    // may answer on the closed connection; the answer is asked again on a
    // new one within the same attempt, so one attempt is enough.
    void anOldStyleChallengeIsAskedAgainOnANewConnection_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("zeroLength");
        for (const QString client : {"file", "pool"})
            for (const auto scheme : {LocalProxy::Scheme::basic, LocalProxy::Scheme::digest})
                for (const bool zeroLength : {false, true})
                    QTest::newRow(qPrintable(QString("%1, %2, %3")
                                                 .arg(client, scheme == LocalProxy::Scheme::basic ? "Basic" : "Digest",
                                                      zeroLength ? "content-length: 0" : "no length")))
                        << client << int(scheme) << zeroLength;
    }
    void anOldStyleChallengeIsAskedAgainOnANewConnection()
    {
        QFETCH(QString, client);
        QFETCH(int, scheme);
        QFETCH(bool, zeroLength);
        const ProxyEnvironment environment;
        guarded.requireCredentials(kUser, kPassword, LocalProxy::Scheme(scheme));
        guarded.closeAfterChallenge(true, zeroLength);
        qputenv("https_proxy", guarded.address(kUser, kPassword));
        DownloadTimings timings = quick();
        timings.attempts = 1;
        const QString target = dir.filePath(QString(QTest::currentDataTag()).replace(", ", "-") + "/game.jar");
        const QString failure = client == "pool" ? fetchThroughPool(proxiedFile(), target, 8, 4, timings)
                                                 : fetchFile(proxiedFile(), target, timings);
        QCOMPARE(failure, QString());
        QCOMPARE(readFile(target), kFileBody);
    }

    // The proxy locks the account after letting it through: one transfer
    // of the run tries the credentials again while the others wait, and
    // they all end with its refusal. A kept handle's credentials (a Digest
    // answer or Basic ones) would otherwise go out on every new connection
    // at once, whether the lock dropped every tunnel or none.
    void anAccountLockedAfterItsAcceptanceIsAnsweredOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("workers");
        QTest::addColumn<bool>("dropTunnels");
        // Open tunnels go on when kept, so nothing tells the run of the
        // lock until a kept handle needs a new connection for the other host.
        for (const bool drop : {true, false}) {
            const QString how = drop ? "" : ", tunnels kept";
            for (const char *kind : {"digest", "basic", "socks5"})
                for (const int workers : {1, 8})
                    QTest::newRow(qPrintable(
                        QString("%1, %2 worker%3%4").arg(kind).arg(workers).arg(workers == 1 ? "" : "s", how)))
                        << QString(kind) << workers << drop;
        }
    }
    void anAccountLockedAfterItsAcceptanceIsAnsweredOnce()
    {
        QFETCH(QString, kind);
        QFETCH(int, workers);
        QFETCH(bool, dropTunnels);
        const ProxyEnvironment environment;
        const bool digest = kind == "digest";
        guarded.requireCredentials(kUser, kPassword, digest ? LocalProxy::Scheme::digest : LocalProxy::Scheme::basic);
        // Every transfer has its tunnel before the lock. A second refusal,
        // if any transfer sent one, is let in before the first is answered.
        guarded.lockAfter(workers, std::min(workers, 2), dropTunnels);
        qputenv("https_proxy",
                kind == "socks5" ? guarded.socksAddress(kUser, kPassword) : guarded.address(kUser, kPassword));
        const QList<MissingFile> files =
            poolFiles({proxiedFile(), proxiedFile(second)}, dir.filePath("locked/game.jar"), 80);
        QCOMPARE(awaitPool(startPool(files, workers)), refusalText());
        QVERIFY(noFileShort(files));
        const QList<ProxiedRequest> carried = guarded.requests();
        qsizetype accepted = 0;
        qsizetype sent = 0;     // refused: after the lock
        qsizetype answered = 0; // of those, answers to a challenge of their connection
        QStringList order;      // what carried credentials, for the failure message
        for (const ProxiedRequest &request : carried) {
            if (!carries(request))
                continue;
            order << QString::fromLatin1((request.challenged ? "refused " : "let through ") + request.target);
            // Let through: before the lock took hold (a SOCKS login checked
            // just before it may open its tunnel just after).
            if (!request.challenged) {
                ++accepted;
                continue;
            }
            ++sent;
            answered += request.answersHere ? 1 : 0;
        }
        QVERIFY(accepted >= workers);
        // The one transfer that tries again answers from a new handle its
        // own connection's challenge; no kept handle sends on a new one.
        QVERIFY2(sent == 1, qPrintable(order.join(", ")));
        if (digest)
            QCOMPARE(answered, 1);
    }

    // The proxy's own answers (its challenge, the tunnel's 200) are bounded
    // on their own, not with the file host's; when one is too large the
    // text names the proxy.
    void theProxysHeadsAreBoundedOnTheirOwn_data()
    {
        QTest::addColumn<int>("padding");
        QTest::addColumn<bool>("fails");
        QTest::newRow("95 more fields in each proxy answer") << 95 << false;
        QTest::newRow("120 more fields in each proxy answer") << 120 << true;
    }
    void theProxysHeadsAreBoundedOnTheirOwn()
    {
        QFETCH(int, padding);
        QFETCH(bool, fails);
        const ProxyEnvironment environment;
        guarded.requireCredentials(kUser, kPassword, LocalProxy::Scheme::digest);
        guarded.padAnswers(padding);
        qputenv("https_proxy", guarded.address(kUser, kPassword));
        const QString target = dir.filePath(QString("padded-%1/game.jar").arg(padding));
        const QString failure = fetchFile(proxiedFile(), target);
        QCOMPARE(failure, fails ? QString("The reply from the proxy 127.0.0.1:%1 for %2 has headers too large to read.")
                                      .arg(guarded.port())
                                      .arg(kProxiedOriginHost)
                                : QString());
        if (!fails)
            QCOMPARE(readFile(target), kFileBody);
    }

    // A TLS handshake that takes most of the limit, then not one byte of the
    // answer: silence counts from the connection being up, so it is read as
    // silence, not as a trickle of the head.
    void aSlowHandshakeThenSilenceTimesOutWithoutData()
    {
        const ProxyEnvironment environment;
        guarded.delayOriginBytes(700);
        qputenv("https_proxy", guarded.address());
        DownloadTimings timings = quick();
        timings.idleLimit = 1s;
        timings.attempts = 1;
        QCOMPARE(
            fetchFile(proxiedFile(origin, "/files/silent.jar"), dir.filePath("slow-handshake/silent.jar"), timings),
            QString("Download timed out after 1 seconds without data."));
    }

    // A cancel while one transfer tries the credentials and the others wait
    // ends them all at once with the cancel's text.
    void aCancelDuringTheCredentialTryEndsEveryWaiter()
    {
        const ProxyEnvironment environment;
        guarded.requireCredentials(kUser, kPassword, LocalProxy::Scheme::digest);
        guarded.inject(LocalProxy::Fault::hang, 1);
        qputenv("https_proxy", guarded.address(kUser, kPassword));
        const QList<MissingFile> files =
            poolFiles({proxiedFile(), proxiedFile(second)}, dir.filePath("cancel/game.jar"), 40);
        const auto token = std::make_shared<DownloadCancelToken>();
        QCoro::Task<> run = startPool(files, 8, quick(), token);
        QTRY_VERIFY_WITH_TIMEOUT(!credentialsSent(guarded).isEmpty(), 10000);
        token->cancel();
        QCOMPARE(awaitPool(std::move(run)), QString("Download cancelled."));
        QVERIFY(noFileShort(files));
    }
};

QTEST_GUILESS_MAIN(DownloadProxyTest)
#include "test_download_proxy.moc"
