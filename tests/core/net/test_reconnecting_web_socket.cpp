// The live connection against the fake backend's WebSocket side: frames both
// ways (binary dropped), one reconnect per loss after the delay, open
// time-outs that abort, and nothing at all after stop or dispose.
#include "core/net/reconnecting_web_socket.h"

#include "fake_backend.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using velmoro::ReconnectingWebSocket;
using velmoro::testing::FakeBackend;
using velmoro::testing::WebSocketAttempt;
using velmoro::testing::WebSocketHandshake;
using Loss = ReconnectingWebSocket::LossReason;

Q_DECLARE_METATYPE(QList<velmoro::testing::WebSocketHandshake>)

namespace {

constexpr auto kDelay = 40ms;

// The clock the connection stamps its attempts with, and the one its timers run on.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ReconnectingWebSocket::Options fast(std::chrono::milliseconds openLimit = 3s)
{
    return {openLimit, kDelay, steadyMs};
}

QList<Loss> lossReasons(const QSignalSpy &spy)
{
    QList<Loss> reasons;
    for (const auto &args : spy)
        reasons.append(args.at(0).value<Loss>());
    return reasons;
}

// A loss as the connection saw it, on its own clock: the fake server's view
// of the same times moves with the load of the machine.
struct SeenLoss {
    qint64 attemptStartedAtMs;
    qint64 lostAtMs;
    qint64 reconnectDueAtMs;
};

// Every earlier attempt was closed, and every later one started no sooner
// than the reconnect the loss before it scheduled.
void verifySpacing(const QList<SeenLoss> &seen, qint64 lastAttemptAtMs, const QList<WebSocketAttempt> &attempts)
{
    for (qsizetype i = 0; i + 1 < attempts.size(); ++i)
        QVERIFY2(attempts[i].endedAtMs >= 0, "an earlier attempt was left open");
    for (qsizetype i = 0; i < seen.size(); ++i) {
        const qint64 nextStart = i + 1 < seen.size() ? seen[i + 1].attemptStartedAtMs : lastAttemptAtMs;
        QVERIFY(seen[i].reconnectDueAtMs >= seen[i].attemptStartedAtMs + kDelay.count());
        QVERIFY2(nextStart >= seen[i].reconnectDueAtMs,
                 qPrintable(QStringLiteral("attempt %1 came too soon").arg(i + 2)));
    }
}

struct Fixture {
    FakeBackend backend;
    std::unique_ptr<ReconnectingWebSocket> live;
    std::unique_ptr<QSignalSpy> connected, disconnected, texts;
    std::function<qint64()> clock;
    QList<SeenLoss> seenLosses;

    explicit Fixture(ReconnectingWebSocket::Options options = fast())
        : live(std::make_unique<ReconnectingWebSocket>(options))
        , clock(options.clock ? options.clock : steadyMs)
    {
        backend.startWebSocket();
        watch();
    }
    void watch()
    {
        connected = std::make_unique<QSignalSpy>(live.get(), &ReconnectingWebSocket::connected);
        disconnected = std::make_unique<QSignalSpy>(live.get(), &ReconnectingWebSocket::disconnected);
        texts = std::make_unique<QSignalSpy>(live.get(), &ReconnectingWebSocket::textReceived);
        QObject::connect(live.get(), &ReconnectingWebSocket::disconnected, live.get(), [this] {
            seenLosses.append({live->lastAttemptAtMs(), clock(), live->reconnectDueAtMs()});
        });
    }
    void verifySpacing() const { ::verifySpacing(seenLosses, live->lastAttemptAtMs(), backend.webSocketAttempts()); }
    int attempts() const { return int(backend.webSocketAttempts().size()); }
    int signalCount() const { return int(connected->size() + disconnected->size() + texts->size()); }
};

} // namespace

class ReconnectingWebSocketTest : public QObject {
    Q_OBJECT
private slots:
    void connectsAndCarriesTextFramesOnly()
    {
        Fixture f;
        QVERIFY(!f.live->sendText(QStringLiteral("too early")));
        QVERIFY(f.live->open(f.backend.webSocketUrl()));
        QVERIFY(f.live->isOpening());
        QVERIFY(f.connected->wait(3000));
        QVERIFY(f.live->isOpen());
        QCOMPARE(f.backend.webSocketClientIds(), QList<int>{1});
        // No subprotocol and no headers of our own on the handshake.
        const QByteArray handshake = f.backend.webSocketAttempts().first().handshake.toLower();
        QVERIFY(handshake.startsWith("get /websocket "));
        QVERIFY(!handshake.contains("sec-websocket-protocol"));
        QVERIFY(!handshake.contains("\r\norigin:"));

        QVERIFY(f.live->sendText(QStringLiteral("{\"type\":\"auth\"}")));
        QTRY_COMPARE(f.backend.webSocketFramesFrom(1), QStringList{QStringLiteral("{\"type\":\"auth\"}")});

        f.backend.pushWebSocketBinaryFrame(1, QByteArray("{\"type\":\"ping\"}"));
        f.backend.pushWebSocketFrame(1, QStringLiteral("first"));
        f.backend.pushWebSocketFrame(1, QStringLiteral("second"));
        QTRY_COMPARE(f.texts->size(), 2);
        QCOMPARE(f.texts->at(0).at(0).toString(), QStringLiteral("first"));
        QCOMPARE(f.texts->at(1).at(0).toString(), QStringLiteral("second"));
        QCOMPARE(f.disconnected->size(), 0);
    }

    void lossReconnectsOnceAfterTheDelay()
    {
        qint64 clock = 1000;
        Fixture f({3s, kDelay, [&clock] { return clock; }});
        f.live->open(f.backend.webSocketUrl());
        QVERIFY(f.connected->wait(3000));
        QCOMPARE(f.live->lastAttemptAtMs(), 1000);

        // A dropped client is reported by the socket twice (error, then
        // disconnected): it must still be one loss and one timer.
        clock = 5000;
        f.backend.dropWebSocketClient(1);
        QVERIFY(f.disconnected->wait(3000));
        QVERIFY(!f.live->isOpen());
        QVERIFY(f.live->isReconnectPending());
        QCOMPARE(f.live->reconnectDueAtMs(), 5000 + kDelay.count());
        QCOMPARE(f.attempts(), 1);

        QTRY_COMPARE(f.connected->size(), 2);
        // Open with no reconnect armed, nothing more can start; a round trip
        // lets anything still queued from the loss arrive first.
        QVERIFY(!f.live->isReconnectPending());
        QVERIFY(f.live->sendText(QStringLiteral("after")));
        QTRY_COMPARE(f.backend.webSocketFramesFrom(2), QStringList{QStringLiteral("after")});
        QCOMPARE(f.disconnected->size(), 1);
        QCOMPARE(f.attempts(), 2);
        QCOMPARE(f.live->attemptCount(), 2);
        QCOMPARE(f.backend.webSocketClientIds(), QList<int>{2});
        QCOMPARE(f.live->lastAttemptAtMs(), 5000);
        QCOMPARE(f.live->reconnectDueAtMs(), -1);
        QTRY_VERIFY(f.backend.webSocketAttempts().first().endedAtMs >= 0);
    }

    void failedOpensAreAbortedAndRetried_data()
    {
        QTest::addColumn<QList<WebSocketHandshake>>("plans");
        QTest::addColumn<int>("openLimitMs");
        QTest::addColumn<QList<Loss>>("losses");

        QTest::newRow("answered within the limit") << QList{WebSocketHandshake::accept(50)} << 3000 << QList<Loss>{};
        QTest::newRow("refused") << QList{WebSocketHandshake::refuse()} << 3000 << QList{Loss::openFailed};
        QTest::newRow("refused three times")
            << QList{WebSocketHandshake::refuse(), WebSocketHandshake::refuse(), WebSocketHandshake::refuse()} << 3000
            << QList{Loss::openFailed, Loss::openFailed, Loss::openFailed};
        QTest::newRow("never answered") << QList{WebSocketHandshake::stall()} << 150 << QList{Loss::openTimedOut};
        QTest::newRow("answered after the limit")
            << QList{WebSocketHandshake::accept(400)} << 150 << QList{Loss::openTimedOut};
        QTest::newRow("refused after the limit") << QList{WebSocketHandshake::refuse(400), WebSocketHandshake::stall()}
                                                 << 150 << QList{Loss::openTimedOut, Loss::openTimedOut};
    }

    void failedOpensAreAbortedAndRetried()
    {
        QFETCH(QList<WebSocketHandshake>, plans);
        QFETCH(int, openLimitMs);
        QFETCH(QList<Loss>, losses);

        Fixture f(fast(std::chrono::milliseconds(openLimitMs)));
        f.backend.scriptWebSocketHandshakes(plans);
        f.live->open(f.backend.webSocketUrl());
        QTRY_COMPARE_WITH_TIMEOUT(f.connected->size(), 1, 10000);
        // A late answer finds its connection gone once the fake has seen it end.
        const auto earlierEnded = [&f] {
            const auto attempts = f.backend.webSocketAttempts();
            return std::all_of(attempts.cbegin(), attempts.cend() - 1, [](const auto &a) { return a.endedAtMs >= 0; });
        };
        QTRY_VERIFY(earlierEnded());
        QCOMPARE(f.connected->size(), 1);
        // On a loaded machine an accepted open may miss a short limit as well:
        // such extra losses come after the scripted ones and are time-outs.
        const QList<Loss> seen = lossReasons(*f.disconnected);
        QCOMPARE(seen.mid(0, losses.size()), losses);
        for (qsizetype i = losses.size(); i < seen.size(); ++i)
            QCOMPARE(seen[i], Loss::openTimedOut);
        QCOMPARE(f.attempts(), int(seen.size()) + 1);

        const auto attempts = f.backend.webSocketAttempts();
        f.verifySpacing();
        for (qsizetype i = 0; i < seen.size(); ++i) {
            if (i < losses.size())
                QCOMPARE(attempts[i].clientId, 0); // the late answers never produced a client
            // Measured where the open timer runs: the fake sees the times late under load.
            if (seen[i] == Loss::openTimedOut)
                QVERIFY(f.seenLosses[i].lostAtMs - f.seenLosses[i].attemptStartedAtMs >= openLimitMs);
        }
        QVERIFY(attempts.last().clientId > 0);
        QTRY_COMPARE(f.backend.webSocketClientIds(), QList<int>{attempts.last().clientId});
    }

    void retriesUntilTheServiceListens()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();

        FakeBackend backend;
        ReconnectingWebSocket live(fast());
        QSignalSpy connected(&live, &ReconnectingWebSocket::connected);
        QSignalSpy disconnected(&live, &ReconnectingWebSocket::disconnected);
        live.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/websocket").arg(port)));
        QTRY_VERIFY_WITH_TIMEOUT(disconnected.size() >= 3, 5000);
        QVERIFY(lossReasons(disconnected).count(Loss::openFailed) == disconnected.size());
        QVERIFY(backend.startWebSocket(port));
        QVERIFY(connected.wait(5000));
        QCOMPARE(backend.webSocketClientIds(), QList<int>{1});
    }

    void stopAndDisposeEndEverything_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<bool>("dispose");
        for (const char *phase : {"open", "opening", "waiting"}) {
            QTest::addRow("stop while %s", phase) << QString::fromLatin1(phase) << false;
            QTest::addRow("dispose while %s", phase) << QString::fromLatin1(phase) << true;
        }
    }

    void stopAndDisposeEndEverything()
    {
        QFETCH(QString, phase);
        QFETCH(bool, dispose);

        // A short open limit only where it must not fire: an accepted open may miss it under load.
        Fixture f(fast(phase == QLatin1String("opening") ? 150ms : 3s));
        if (phase == QLatin1String("opening"))
            f.backend.scriptWebSocketHandshakes({WebSocketHandshake::stall()});
        f.live->open(f.backend.webSocketUrl());
        if (phase == QLatin1String("opening")) {
            QTRY_COMPARE(f.attempts(), 1);
        } else {
            QVERIFY(f.connected->wait(3000));
        }
        if (phase == QLatin1String("waiting")) {
            f.backend.dropWebSocketClient(1);
            QVERIFY(f.disconnected->wait(3000));
            QVERIFY(f.live->isReconnectPending());
        }
        // Frames already sent towards us must not surface either.
        f.backend.pushWebSocketFrame(QStringLiteral("late"));
        const int signalsBefore = f.signalCount();
        const int attemptsBefore = f.attempts();
        const int connectedBefore = int(f.connected->size());

        dispose ? f.live->dispose() : f.live->stop();
        QVERIFY(!f.live->isOpen() && !f.live->isOpening() && !f.live->isReconnectPending());
        const auto closed = [&f] {
            const auto attempts = f.backend.webSocketAttempts();
            return std::all_of(attempts.cbegin(), attempts.cend(), [](const auto &a) { return a.endedAtMs >= 0; });
        };
        QTRY_VERIFY2(closed(), "the socket was not closed");
        QTRY_VERIFY(f.backend.webSocketClientIds().isEmpty());
        QTest::qWait(150 + int(6 * kDelay.count())); // past an open limit and several delays: nothing to wait for
        QCOMPARE(f.signalCount(), signalsBefore);
        QCOMPARE(f.attempts(), attemptsBefore);

        // A stopped connection opens again on request; a disposed one never.
        QCOMPARE(f.live->open(f.backend.webSocketUrl()), !dispose);
        if (dispose) {
            QTest::qWait(200);
            QCOMPARE(f.attempts(), attemptsBefore);
            QCOMPARE(f.signalCount(), signalsBefore);
        } else {
            const int lossesBefore = int(f.disconnected->size());
            QVERIFY(f.connected->wait(3000));
            QCOMPARE(f.connected->size(), connectedBefore + 1);
            // One attempt, and one more for each open that a loaded machine let time out.
            QCOMPARE(f.attempts(), attemptsBefore + 1 + int(f.disconnected->size()) - lossesBefore);
        }
    }

    void disposeFromASlotSilencesWhatIsQueued_data()
    {
        QTest::addColumn<bool>("onText");  // else from the loss
        QTest::addColumn<bool>("destroy"); // delete the object instead of disposing it
        QTest::newRow("dispose on a frame") << true << false;
        QTest::newRow("delete on a frame") << true << true;
        QTest::newRow("dispose on the loss") << false << false;
        QTest::newRow("delete on the loss") << false << true;
    }

    void disposeFromASlotSilencesWhatIsQueued()
    {
        QFETCH(bool, onText);
        QFETCH(bool, destroy);

        Fixture f;
        auto *live = f.live.get();
        int texts = 0;
        int losses = 0;
        auto finish = [&] {
            if (destroy)
                f.live.reset(); // the spies go with it; count by hand
            else
                live->dispose();
        };
        connect(live, &ReconnectingWebSocket::textReceived, [&] {
            ++texts;
            if (onText)
                finish();
        });
        connect(live, &ReconnectingWebSocket::disconnected, [&] {
            ++losses;
            if (!onText)
                finish();
        });
        live->open(f.backend.webSocketUrl());
        QVERIFY(f.connected->wait(3000));

        if (onText) {
            // Several frames in one burst: the later ones are already queued.
            for (int i = 0; i < 5; ++i)
                f.backend.pushWebSocketFrame(1, QStringLiteral("frame %1").arg(i));
            QTRY_COMPARE(texts, 1);
        } else {
            f.backend.dropWebSocketClient(1);
            QTRY_COMPARE(losses, 1);
        }
        QTest::qWait(int(6 * kDelay.count()));
        QCOMPARE(texts, onText ? 1 : 0);
        QCOMPARE(losses, onText ? 0 : 1);
        QCOMPARE(f.attempts(), 1);
        QTRY_VERIFY(f.backend.webSocketAttempts().first().endedAtMs >= 0);
    }

    void restartReconnectsAtOnce()
    {
        Fixture f({3s, 10s, {}}); // a delayed reconnect would not come within the test
        f.live->open(f.backend.webSocketUrl());
        QVERIFY(f.connected->wait(3000));
        f.live->restart();
        QVERIFY(f.connected->wait(3000));
        QCOMPARE(f.disconnected->size(), 0);
        QCOMPARE(f.attempts(), 2);
        QTRY_VERIFY(f.backend.webSocketAttempts().first().endedAtMs >= 0);
        f.live->sendText(QStringLiteral("again"));
        QTRY_COMPARE(f.backend.webSocketFramesFrom(2), QStringList{QStringLiteral("again")});
    }

    // An oversize frame is refused from its header, before its payload is
    // buffered: the socket drops, reconnects after the delay, and the new
    // connection carries frames again. The fake announces 40 MB and sends 64 KiB:
    // a client without its own bound would sit waiting for the rest.
    void oversizeIncomingIsRefusedBeforeItIsBuffered_data()
    {
        QTest::addColumn<bool>("announcedOnly");
        QTest::newRow("frame header over the bound") << true;
        QTest::newRow("whole message over the bound") << false;
    }
    void oversizeIncomingIsRefusedBeforeItIsBuffered()
    {
        QFETCH(bool, announcedOnly);
        constexpr quint64 bound = 1024 * 1024;
        constexpr qint64 announced = 40LL * 1024 * 1024;
        ReconnectingWebSocket::Options options = fast();
        options.maxIncomingFrameBytes = bound;
        options.maxIncomingMessageBytes = bound;
        Fixture f(options);
        QCOMPARE(ReconnectingWebSocket::Options{}.maxIncomingFrameBytes, 32ULL * 1024 * 1024);
        QCOMPARE(ReconnectingWebSocket::Options{}.maxIncomingMessageBytes, 32ULL * 1024 * 1024);
        f.live->open(f.backend.webSocketUrl());
        QVERIFY(f.connected->wait(3000));
        QCOMPARE(f.live->socketFrameLimit(), bound);
        QCOMPARE(f.live->socketMessageLimit(), bound);

        if (announcedOnly) {
            QByteArray frame("\x81\x7f", 2); // final text frame, 64-bit length, unmasked
            for (int shift = 56; shift >= 0; shift -= 8)
                frame.append(char((announced >> shift) & 0xff));
            frame.append(QByteArray(64 * 1024, 'a'));
            f.backend.pushWebSocketRawBytes(1, frame);
        } else {
            // Qt's sender splits it into frames under the bound; the message still passes it.
            f.backend.pushWebSocketFrame(1, QString(int(announced), QLatin1Char('a')));
        }
        QVERIFY(f.disconnected->wait(5000));
        QCOMPARE(lossReasons(*f.disconnected), QList<Loss>{Loss::streamError});
        QTRY_COMPARE(f.connected->size(), 2);
        QCOMPARE(f.texts->size(), 0);
        QCOMPARE(f.backend.webSocketClientIds(), QList<int>{2});
        f.backend.pushWebSocketFrame(2, QStringLiteral("after"));
        QTRY_COMPARE(f.texts->size(), 1);
        QCOMPARE(f.texts->at(0).at(0).toString(), QStringLiteral("after"));
        QCOMPARE(f.disconnected->size(), 1);
    }

    void plainWebSocketOnlyToLoopback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("ws loopback v4") << "ws://127.0.0.1:9/websocket" << true;
        QTest::newRow("ws localhost") << "ws://LocalHost:9/websocket" << true;
        QTest::newRow("ws loopback v6") << "ws://[::1]:9/websocket" << true;
        QTest::newRow("wss elsewhere") << "wss://messenger.example/websocket" << true;
        QTest::newRow("ws elsewhere") << "ws://messenger.example/websocket" << false;
        QTest::newRow("ws lookalike") << "ws://127.0.0.1.example/websocket" << false;
        QTest::newRow("http") << "http://127.0.0.1:9/websocket" << false;
        QTest::newRow("no host") << "wss:///websocket" << false;
    }

    void plainWebSocketOnlyToLoopback()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(ReconnectingWebSocket::isAllowedAddress(QUrl(url)), allowed);
        if (!allowed) {
            ReconnectingWebSocket live(fast());
            QVERIFY(!live.open(QUrl(url)));
            QCOMPARE(live.attemptCount(), 0);
            QVERIFY(!live.isOpening() && !live.isReconnectPending());
        }
    }
};

QTEST_GUILESS_MAIN(ReconnectingWebSocketTest)
#include "test_reconnecting_web_socket.moc"
