// The fake backend behaves as the client tests rely on: routes, records,
// keep-alive, scripted failures, concurrency and the WebSocket endpoint.
#include "fake_backend.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;

namespace {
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

class FakeBackendTest : public QObject {
    Q_OBJECT
private slots:
    void routesAndRecordsRequests()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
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
            QCOMPARE(reply->readAll(), QByteArray(R"({"got":1,"token":"a+b"})"));
            reply->deleteLater();
        }
        QCOMPARE(backend.requests().size(), 2);
        QCOMPARE(backend.requests().first().rawQuery, QByteArray("token=a%2Bb"));
        QCOMPARE(backend.requests().first().header("Content-Type"), QByteArray("application/json"));
        auto *missing = waitFor(manager.get(QNetworkRequest(QUrl(backend.baseUrl().toString() + "/nope"))));
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        delete missing;
    }

    void scriptedFailures()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        FakeReply truncated = FakeReply::bytes(QByteArray(1000, 'x'));
        truncated.truncateBody = true;
        backend.route("GET", "/truncated", truncated);
        FakeReply stalled = FakeReply::bytes(QByteArray(1000, 'x'));
        stalled.stallAfterBodyBytes = 10;
        backend.route("GET", "/stalled", stalled);
        QNetworkAccessManager manager;
        auto *reply = waitFor(manager.get(QNetworkRequest(QUrl(backend.baseUrl().toString() + "/truncated"))));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        delete reply;
        reply = manager.get(QNetworkRequest(QUrl(backend.baseUrl().toString() + "/stalled")));
        waitFor(reply, 500);
        QVERIFY(!reply->isFinished());
        QCOMPARE(backend.activeRequests(), 1);
        reply->abort();
        delete reply;
    }

    void countsConcurrentRequests()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        FakeReply slow = FakeReply::bytes("ok");
        slow.delayBeforeHeadersMs = 200;
        backend.route("GET", "/slow", slow);
        QNetworkAccessManager manager;
        QList<QNetworkReply *> replies;
        for (int i = 0; i < 4; ++i)
            replies.append(manager.get(QNetworkRequest(QUrl(backend.baseUrl().toString() + "/slow"))));
        for (auto *reply : replies)
            waitFor(reply);
        QCOMPARE(backend.peakConcurrentRequests(), 4);
        QCOMPARE(backend.activeRequests(), 0);
        qDeleteAll(replies);
    }

    void webSocketRecordsAndPushes()
    {
        FakeBackend backend;
        QVERIFY(backend.startWebSocket());
        QWebSocket client;
        QSignalSpy connected(&client, &QWebSocket::connected);
        QSignalSpy received(&client, &QWebSocket::textMessageReceived);
        client.open(backend.webSocketUrl());
        QVERIFY(connected.wait(5000));
        QSignalSpy frames(&backend, &FakeBackend::webSocketFrameReceived);
        client.sendTextMessage(QStringLiteral("{\"type\":\"auth\"}"));
        QVERIFY(frames.wait(5000));
        QCOMPARE(backend.webSocketFrames(), QStringList{QStringLiteral("{\"type\":\"auth\"}")});
        backend.pushWebSocketFrame(QStringLiteral("hello"));
        QVERIFY(received.wait(5000));
        QCOMPARE(received.first().first().toString(), QStringLiteral("hello"));
    }
};

QTEST_GUILESS_MAIN(FakeBackendTest)
#include "test_fake_backend.moc"
