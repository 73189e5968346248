// The fake backend behaves as the client tests rely on: routes, records,
// keep-alive, scripted failures, concurrency, TLS, endless streams that stop
// by themselves, the WebSocket endpoint; and the local proxy carries both
// plain requests and tunnels.
#include "fake_backend.h"
#include "local_proxy.h"
#include "local_tls.h"
#include "threaded_fake_backend.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <atomic>

using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using velmoro::testing::LocalProxy;
using velmoro::testing::ThreadedFakeBackend;

namespace {
// Runs a nested event loop until the reply finishes or `ms` pass, and returns the reply either
// way, so callers must check it themselves. The timer has the loop as its context, so it cannot
// fire once the loop is gone.
QNetworkReply *waitFor(QNetworkReply *reply, int ms = 5000)
{
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return reply;
}
} // namespace

// Lets a FakeReply travel as a test data column, which QTest stores in a QVariant.
Q_DECLARE_METATYPE(velmoro::testing::FakeReply)

class FakeBackendTest : public QObject {
    Q_OBJECT
private slots:
    void routesAndRecordsRequests()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        // Echoes one value from the JSON body and one from the query, so a single reply shows that
        // both were parsed.
        backend.route("POST", "/api/echo", [](const auto &request) {
            return FakeReply::json(
                {{"got", request.json()["a"]}, {"token", request.queryValue("token").toStdString()}});
        });
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(backend.baseUrl().toString() + "/api/echo?token=a%2Bb"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        for (int i = 0; i < 2; ++i) { // second request reuses the kept-alive connection
            auto *reply = waitFor(manager.post(request, QByteArray(R"({"a":1})")));
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            // The bytes are compared exactly, and the "%2B" sent in the URL has to come back
            // decoded as '+'.
            QCOMPARE(reply->readAll(), QByteArray(R"({"got":1,"token":"a+b"})"));
            reply->deleteLater();
        }
        // Counted before the unrouted request below, so just the two posts are in the list.
        QCOMPARE(backend.requests().size(), 2);
        // The record keeps the query as it came over the wire, while queryValue() gave the decoded
        // form.
        QCOMPARE(backend.requests().first().rawQuery, QByteArray("token=a%2Bb"));
        QCOMPARE(backend.requests().first().header("Content-Type"), QByteArray("application/json"));
        auto *missing = waitFor(manager.get(QNetworkRequest(QUrl(backend.baseUrl().toString() + "/nope"))));
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        delete missing;
    }

    // A handler busy on the service's thread leaves the caller's loop running:
    // it lets go only once the caller's thread has seen it start.
    void answersFromItsOwnThread()
    {
        ThreadedFakeBackend service;
        QVERIFY(!service.baseUrl().isEmpty());
        std::atomic<bool> released{false};
        std::atomic<QThread *> answeredOn{nullptr};
        service.run([&](FakeBackend &backend) {
            backend.route("GET", "/busy", [&](const auto &) {
                answeredOn.store(QThread::currentThread());
                QElapsedTimer bound;
                bound.start();
                // The ten-second bound lets a handler that is never released answer with a text
                // that fails the comparison, instead of hanging the test.
                while (!released.load() && bound.elapsed() < 10000)
                    QThread::yieldCurrentThread();
                return FakeReply::text(released.load() ? "released" : "never released");
            });
        });
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(service.baseUrl().toString() + "/busy")));
        QTimer watch;
        // This timer fires only if the caller's loop is turning. Were the handler run on this
        // thread, its spin would block the timer, the bound would run out and the reply would read
        // "never released".
        connect(&watch, &QTimer::timeout, this, [&] { released.store(answeredOn.load() != nullptr); });
        watch.start(1);
        // The wait is longer than the handler's own bound, so a failure shows that text and not an
        // empty body.
        QCOMPARE(waitFor(reply, 20000)->readAll(), QByteArray("released"));
        QVERIFY(answeredOn.load() && answeredOn.load() != QThread::currentThread());
        // The function given to run() may return a value, here the number of requests recorded for
        // the path.
        QCOMPARE(service.run([](FakeBackend &backend) { return backend.requestsTo("/busy").size(); }), 1);
        delete reply;
    }

    void scriptedFailures()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        FakeReply truncated = FakeReply::bytes(QByteArray(1000, 'x'));
        // The client has to see the connection end before the promised 1000 bytes arrive, which it
        // reports as an error.
        truncated.truncateBody = true;
        backend.route("GET", "/truncated", truncated);
        FakeReply stalled = FakeReply::bytes(QByteArray(1000, 'x'));
        // Ten of the 1000 bytes are sent and then nothing, with the connection kept open.
        stalled.stallAfterBodyBytes = 10;
        backend.route("GET", "/stalled", stalled);
        QNetworkAccessManager manager;
        auto *reply = waitFor(manager.get(QNetworkRequest(QUrl(backend.baseUrl().toString() + "/truncated"))));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        delete reply;
        reply = manager.get(QNetworkRequest(QUrl(backend.baseUrl().toString() + "/stalled")));
        // This wait is meant to run out: an unfinished reply after 500 ms is the expected result.
        waitFor(reply, 500);
        QVERIFY(!reply->isFinished());
        // Only the stalled request still counts as active; the truncated one has already left the
        // count.
        QCOMPARE(backend.activeRequests(), 1);
        reply->abort();
        delete reply;
    }

    void countsConcurrentRequests()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        FakeReply slow = FakeReply::bytes("ok");
        // The delay holds every request open long enough for the four to overlap. Without it, one
        // could be answered before the next arrived and the peak would stay below 4.
        slow.delayBeforeHeadersMs = 200;
        backend.route("GET", "/slow", slow);
        QNetworkAccessManager manager;
        QList<QNetworkReply *> replies;
        for (int i = 0; i < 4; ++i)
            replies.append(manager.get(QNetworkRequest(QUrl(backend.baseUrl().toString() + "/slow"))));
        for (auto *reply : replies)
            waitFor(reply);
        QCOMPARE(backend.peakConcurrentRequests(), 4);
        // The peak stays at its highest value, while the active count has to fall back once the
        // replies are done.
        QCOMPARE(backend.activeRequests(), 0);
        qDeleteAll(replies);
    }

    // A plain request in absolute form and an https tunnel, each to the fake
    // it names and recorded; the tunnel's name resolves nowhere but here.
    void proxyCarriesPlainRequestsAndTunnels()
    {
        // Has to live through the whole test, because the TLS handshake inside the tunnel takes
        // place during the loop below.
        const velmoro::testing::TrustLocalCertificate trust;
        FakeBackend plain;
        FakeBackend secure;
        QVERIFY(plain.start());
        QVERIFY(secure.startTls());
        plain.route("GET", "/plain", FakeReply::text("plain"));
        secure.route("GET", "/secure", FakeReply::text("secure"));
        LocalProxy proxy;
        QVERIFY(proxy.start());
        QNetworkAccessManager manager;
        // With an HTTP proxy set, the manager sends a plain URL to the proxy whole and opens a
        // CONNECT tunnel for an https one.
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port()));
        QUrl tunnelled = secure.baseUrl().resolved(QUrl("/secure"));
        // Only the host changes; the port is still the secure fake's, which the CONNECT record is
        // checked against below.
        tunnelled.setHost(velmoro::testing::kProxiedOriginHost);
        for (const auto &[url, body] : {std::pair{plain.baseUrl().resolved(QUrl("/plain?a=1")), QByteArray("plain")},
                                        std::pair{tunnelled, QByteArray("secure")}}) {
            // Each request is finished before the next begins, so the proxy's records come in the
            // same order as these pairs.
            std::unique_ptr<QNetworkReply> reply(waitFor(manager.get(QNetworkRequest(url))));
            QVERIFY2(reply->error() == QNetworkReply::NoError, qPrintable(reply->errorString()));
            QCOMPARE(reply->readAll(), body);
        }
        const auto carried = proxy.requests();
        QCOMPARE(carried.size(), 2);
        QCOMPARE(carried[0].method, QByteArray("GET"));
        // The target is the absolute URL with its query, not just the path a server would get
        // directly.
        QCOMPARE(carried[0].target, plain.baseUrl().toEncoded() + "/plain?a=1");
        QCOMPARE(carried[1].method, QByteArray("CONNECT"));
        QCOMPARE(carried[1].host, QByteArray(velmoro::testing::kProxiedOriginHost));
        QCOMPARE(carried[1].port, secure.port());
        QVERIFY(carried[0].reachedOrigin && carried[1].reachedOrigin);
        QCOMPARE(plain.requestsTo("/plain").first().rawQuery, QByteArray("a=1"));
        QCOMPARE(secure.requestsTo("/secure").size(), 1);
    }

    // Endless streams stop by themselves at their cap and close, so a client
    // that reads for ever still ends.
    void endlessStreamsStopAtTheirCap_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QByteArray>("begins");
        QTest::newRow("error body") << FakeReply::endlessError(503) << QByteArray("HTTP/1.1 503 ");
        // Two heads in a row are expected, which shows that the interim reply repeats.
        QTest::newRow("interim heads") << FakeReply::endlessInterimHeads()
                                       << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n");
        QTest::newRow("trailers") << FakeReply::endlessTrailers() << QByteArray("HTTP/1.1 200 OK\r\n");
    }
    void endlessStreamsStopAtTheirCap()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QByteArray, begins);
        FakeBackend backend;
        QVERIFY(backend.start());
        backend.route("GET", "/stream", reply);
        // A raw socket sees every byte, heads and trailers included, which an HTTP client would
        // parse away or give up on.
        QTcpSocket client;
        QByteArray first;
        qint64 received = 0;
        connect(&client, &QTcpSocket::readyRead, this, [&] {
            const QByteArray bytes = client.readAll();
            // A read may end anywhere, so the opening is gathered piece by piece up to the
            // expected length. For the 13 bytes of "HTTP/1.1 503 ", a first read of 5 leaves 8 to
            // take from the next.
            if (first.size() < begins.size())
                first += bytes.left(begins.size() - first.size());
            received += bytes.size();
        });
        client.connectToHost(QHostAddress::LocalHost, backend.port());
        // Written before the connection is up; the socket queues it and sends it once connected.
        client.write("GET /stream HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n");
        // connectToHost() has already moved the socket out of this state, so reaching it again
        // means that the stream ended and the connection closed.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 30000);
        QCOMPARE(first, begins);
        // The stream has to reach its cap and may pass it by less than 256 KiB.
        QVERIFY2(received >= FakeBackend::kStreamCap && received < FakeBackend::kStreamCap + 256 * 1024,
                 qPrintable(QString::number(received)));
    }

    void webSocketRecordsAndPushes()
    {
        FakeBackend backend;
        QVERIFY(backend.startWebSocket());
        QWebSocket client;
        // The client's spies are set up before open(), so neither the connection nor a pushed
        // message can be missed.
        QSignalSpy connected(&client, &QWebSocket::connected);
        QSignalSpy received(&client, &QWebSocket::textMessageReceived);
        client.open(backend.webSocketUrl());
        QVERIFY(connected.wait(5000));
        // In place before the frame is sent, for the same reason.
        QSignalSpy frames(&backend, &FakeBackend::webSocketFrameReceived);
        client.sendTextMessage(QStringLiteral("{\"type\":\"auth\"}"));
        // The frame has to arrive before the record is read, since sending returns at once.
        QVERIFY(frames.wait(5000));
        QCOMPARE(backend.webSocketFrames(), QStringList{QStringLiteral("{\"type\":\"auth\"}")});
        backend.pushWebSocketFrame(QStringLiteral("hello"));
        QVERIFY(received.wait(5000));
        QCOMPARE(received.first().first().toString(), QStringLiteral("hello"));
    }
};

// Provides a core application, whose event loop the sockets and timers need, without requiring a
// display.
QTEST_GUILESS_MAIN(FakeBackendTest)
#include "test_fake_backend.moc"
