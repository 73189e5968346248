#pragma once
// In-process fake of the backend services for tests and the demo services:
// HTTP/1.1 on 127.0.0.1, plain or over TLS (keep-alive, a route table,
// scripted replies, a record of every request) and a WebSocket endpoint at
// /websocket on its own port (per connection: scripted handshakes, drops,
// pushes and a record of frames).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace velmoro::testing {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct FakeRequest {
    QByteArray method;       // "GET", "POST", ...
    QByteArray path;         // path only, percent-encoding kept as sent
    QByteArray rawQuery;     // everything after '?', as sent
    Headers headers;         // names lower-cased, in the order received
    QByteArray body;         // raw body bytes
    qint64 receivedAtMs = 0; // QDateTime::currentMSecsSinceEpoch() when the head was read

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    QUrlQuery query() const;                         // decoded query (note: '+' stays '+')
    QString queryValue(const QString &key) const;    // fully decoded value, '+' kept as '+'
    nlohmann::ordered_json json() const;             // body parsed; throws on bad JSON
};

struct FakeReply {
    int status = 200;
    Headers headers; // added after the defaults (content-type, content-length)
    QByteArray body;
    int delayBeforeHeadersMs = 0;   // wait this long before sending anything
    int stallAfterBodyBytes = -1;   // >= 0: send that many body bytes, then go silent (never close)
    bool truncateBody = false;      // announce the full length, send half, then close
    int bytesPerChunk = 0;          // > 0: send the body (or `raw`) in chunks of this size ...
    int chunkIntervalMs = 0;        // ... with this pause between chunks
    std::optional<QByteArray> raw;  // send exactly these bytes instead of a built reply, then close
    bool closeWithoutReply = false; // drop the connection without answering
    bool endlessBody = false;       // a chunked body that never ends (see FakeBackend::endlessBodyBytes)
    // Set: `prefix` once, then `piece` again and again instead of a built
    // reply: heads or trailers that no server should send for ever.
    struct Stream {
        QByteArray prefix;
        QByteArray piece;
    };
    std::optional<Stream> stream;
    // > 0: an endless body or stream stops at this many bytes and the
    // connection closes, so a client that never stops reading ends too.
    qint64 streamCap = 0;
    // Set: nothing is sent, nor the delay begun, until it answers true (polled).
    std::function<bool()> holdUntil;

    static FakeReply json(const nlohmann::ordered_json &body, int status = 200);
    static FakeReply text(const QByteArray &body, int status = 200,
                          const QByteArray &contentType = "text/plain; charset=utf-8");
    static FakeReply bytes(const QByteArray &body, int status = 200); // application/octet-stream
    // 200 with a chunked body that goes on until the client closes.
    static FakeReply endless();
    // `status` (an error) with a chunked body that goes on until the client
    // closes or FakeBackend::kStreamCap bytes are out.
    static FakeReply endlessError(int status);
    // "100 Continue" heads, one after another, never the answer (capped as above).
    static FakeReply endlessInterimHeads();
    // A chunked 200 whose last chunk is followed by trailer lines that never end (capped as above).
    static FakeReply endlessTrailers();
    // 200 with `body` behind a head that is too large: one header line of
    // `lineBytes`, or `count` small headers.
    static FakeReply hugeHeaderLine(qsizetype lineBytes, const QByteArray &body);
    static FakeReply manyHeaders(int count, const QByteArray &body);
};

using Handler = std::function<FakeReply(const FakeRequest &)>;

// How the fake answers one WebSocket opening handshake.
struct WebSocketHandshake {
    enum class Mode { accept, refuse, stall };
    Mode mode = Mode::accept;
    int delayMs = 0; // accept or refuse only this long after the request arrived

    static WebSocketHandshake accept(int delayMs = 0) { return {Mode::accept, delayMs}; }
    static WebSocketHandshake refuse(int delayMs = 0) { return {Mode::refuse, delayMs}; } // HTTP 403, then close
    static WebSocketHandshake stall() { return {Mode::stall, 0}; } // read the request, never answer
};

// One TCP connection to the WebSocket port, in arrival order.
struct WebSocketAttempt {
    qint64 startedAtMs = 0; // QDateTime::currentMSecsSinceEpoch()
    qint64 endedAtMs = -1;  // -1 while the connection lasts
    WebSocketHandshake::Mode mode = WebSocketHandshake::Mode::accept;
    int clientId = 0;     // the accepted client's id; 0 unless accepted
    QByteArray handshake; // the request head as received
};

class FakeBackend : public QObject {
    Q_OBJECT
public:
    explicit FakeBackend(QObject *parent = nullptr);
    ~FakeBackend() override;

    // Listens on 127.0.0.1 (port 0: any free port). False when it cannot listen.
    bool start(quint16 port = 0);
    // The same over TLS with localCertificate() (local_tls.h), instead of plain HTTP.
    // A reply that ends its connection ends the TLS session first (close_notify).
    bool startTls(quint16 port = 0);
    quint16 port() const;
    QUrl baseUrl() const; // http://127.0.0.1:<port>, https:// after startTls

    // Exact (method, path) match; a later route for the same pair replaces the earlier.
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    void route(const QByteArray &method, const QByteArray &path, const FakeReply &reply);
    // Prefix match, tried after exact routes, longest prefix first.
    void routePrefix(const QByteArray &method, const QByteArray &pathPrefix, Handler handler);
    // Reply for requests that match no route (default: 404 with a JSON error envelope).
    void setFallback(Handler handler);
    // A connection to the HTTP port whose request asks for a WebSocket upgrade
    // goes to `handler` with that request still unread (for
    // QWebSocketServer::handleConnection), which owns the socket from then on.
    // Lets a service's socket share the HTTP port, as the demo services do.
    void setUpgradeHandler(std::function<void(QTcpSocket *socket)> handler);

    QList<FakeRequest> requests() const;
    QList<FakeRequest> requestsTo(const QByteArray &path) const;
    void clearRequests();
    int activeRequests() const;         // requests received whose reply is not finished
    int peakConcurrentRequests() const; // highest activeRequests() seen since start/reset
    void resetPeak();
    int connectionsAccepted() const; // TCP connections to the HTTP port since start
    // Bytes of endless replies (bodies, heads, trailers) handed to the system
    // since start: what the fake could send before the clients closed. It
    // stops by itself at kEndlessBodyCap, so a client that never closes costs
    // bounded memory; one endless error, head or trailer stream stops at kStreamCap.
    qint64 endlessBodyBytes() const;
    static constexpr qint64 kEndlessBodyCap = 512LL * 1024 * 1024;
    static constexpr qint64 kStreamCap = 64LL * 1024 * 1024;

    // WebSocket endpoint: ws://127.0.0.1:<webSocketPort()>/websocket
    bool startWebSocket(quint16 port = 0);
    QUrl webSocketUrl() const;
    QStringList webSocketFrames() const;           // text frames received from clients, in order
    void pushWebSocketFrame(const QString &frame); // to every connected client
    void closeWebSockets();                        // drop every client connection
    int webSocketClientCount() const;

    // Per connection: the next handshakes follow these plans in order, later ones are accepted.
    void scriptWebSocketHandshakes(const QList<WebSocketHandshake> &plans);
    QList<WebSocketAttempt> webSocketAttempts() const;
    QList<int> webSocketClientIds() const; // connected clients, ids from 1 in order of acceptance
    QStringList webSocketFramesFrom(int clientId) const;
    void pushWebSocketFrame(int clientId, const QString &frame);
    void pushWebSocketBinaryFrame(int clientId, const QByteArray &frame);
    void dropWebSocketClient(int clientId); // abort that client's connection
    // Writes bytes straight onto that client's connection, past Qt's framing:
    // frames no well-behaved server would build (e.g. a header announcing more than follows).
    void pushWebSocketRawBytes(int clientId, const QByteArray &bytes);

signals:
    void requestReceived(const velmoro::testing::FakeRequest &request);
    void webSocketFrameReceived(const QString &frame);
    void webSocketClientConnected(int clientId);
    void webSocketAttemptEnded(int attemptIndex); // the TCP connection of webSocketAttempts()[index] ended

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void dispatch(QTcpSocket *socket, FakeRequest request);
    void sendReply(QPointer<QTcpSocket> socket, FakeReply reply, bool keepAlive);
    void sendEndless(QPointer<QTcpSocket> socket, const FakeReply &reply);
    Handler findHandler(const QByteArray &method, const QByteArray &path) const;
    void finishRequest();
    void onWebSocketTcpConnection();
    void answerHandshake(QTcpSocket *socket, WebSocketHandshake::Mode mode);
    void onWebSocketClient(QWebSocket *socket);
    QWebSocket *webSocketClient(int clientId) const;

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QTcpServer *m_webSocketListener = nullptr;     // takes the TCP connections ...
    QWebSocketServer *m_webSocketServer = nullptr; // ... and hands accepted handshakes to this one
    QList<QPointer<QWebSocket>> m_webSockets;
    QStringList m_frames;
    QList<WebSocketHandshake> m_handshakePlans;
    QList<WebSocketAttempt> m_attempts;
    // The TCP connection of each attempt, beside m_attempts.
    QList<QPointer<QTcpSocket>> m_attemptSockets;
    QHash<quint16, int> m_attemptByPeerPort;   // client port -> attempt, to find an accepted client's attempt
    QList<QPointer<QWebSocket>> m_clientsById; // index = id - 1
    QList<QStringList> m_framesById;
    QList<std::tuple<QByteArray, QByteArray, Handler>> m_routes;
    QList<std::tuple<QByteArray, QByteArray, Handler>> m_prefixRoutes;
    Handler m_fallback;
    QList<FakeRequest> m_requests;
    int m_active = 0;
    int m_peak = 0;
    int m_connections = 0;
    qint64 m_endlessBytes = 0;
    std::function<void(QTcpSocket *)> m_upgradeHandler; // setUpgradeHandler
};

} // namespace velmoro::testing
