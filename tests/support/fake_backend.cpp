/*
 * Plays an HTTP or HTTPS server and a WebSocket server for tests, with replies that can be slow,
 * cut short, malformed or endless. For HTTP, onReadyRead gathers bytes per socket until a whole
 * request is there, dispatch records it and asks the matching handler, and sendReply writes the
 * answer; the connection's busy flag holds back further requests until then. WebSocket connections
 * come in on a listener of their own, where a scripted plan decides whether the handshake reaches
 * Qt's server. Signals and timers drive it all, so the event loop must run for a client to get an
 * answer.
 */
#include "fake_backend.h"

#include "local_tls.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

namespace velmoro::testing {

namespace {

// Limit for a request head that has not ended yet. The peeks below ask for one byte more, so that
// a head over the limit can be told from one exactly at it.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool hasHeader(const Headers &headers, const QByteArray &name)
{
    // Reply headers keep the spelling the test gave them, so the comparison has to ignore case.
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

// Per-socket parse state: bytes not yet consumed by a complete request.
struct FakeBackend::Connection {
    // May hold part of a request, or further requests the client sent before the current one was
    // answered.
    QByteArray buffer;
    bool busy = false; // a reply is being sent; later requests wait in the buffer
};

QByteArray FakeRequest::header(const QByteArray &name) const
{
    // Only the wanted name is lowered here, because onReadyRead stores header names in lower case
    // already. The first match wins, and a missing header reads as empty.
    const QByteArray lower = name.toLower();
    for (const auto &h : headers)
        if (h.first == lower)
            return h.second;
    return {};
}

QUrlQuery FakeRequest::query() const
{
    return QUrlQuery(QString::fromUtf8(rawQuery));
}

QString FakeRequest::queryValue(const QString &key) const
{
    // Works on the raw query, so an encoded separator inside a value does not split it. For
    // "a=1&t=x%26y=z" the key "t" gives "x&y=z": the cut is at the first '=' and decoding comes
    // last. A plus sign stays a plus sign, and the first of several equal keys wins.
    const auto pairs = rawQuery.split('&');
    for (const QByteArray &pair : pairs) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        if (QString::fromUtf8(QByteArray::fromPercentEncoding(name)) == key)
            return QString::fromUtf8(QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1)));
    }
    return {};
}

nlohmann::ordered_json FakeRequest::json() const
{
    // Throws a parse error when the body is empty or not valid JSON.
    return nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size());
}

FakeReply FakeReply::json(const nlohmann::ordered_json &body, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(body.dump());
    reply.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json; charset=utf-8")));
    return reply;
}

FakeReply FakeReply::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append(qMakePair(QByteArray("content-type"), contentType));
    return reply;
}

FakeReply FakeReply::bytes(const QByteArray &body, int status)
{
    return text(body, status, "application/octet-stream");
}

FakeReply FakeReply::endless()
{
    // The empty body is never sent; the flag makes sendReply hand over to sendEndless, which still
    // uses the status and headers set here.
    FakeReply reply = bytes({});
    reply.endlessBody = true;
    return reply;
}

FakeReply FakeReply::endlessError(int status)
{
    FakeReply reply = endless();
    reply.status = status;
    // With a cap the stream ends by closing the connection, so a client that reads the whole error
    // body does get to an end.
    reply.streamCap = FakeBackend::kStreamCap;
    return reply;
}

FakeReply FakeReply::endlessInterimHeads()
{
    FakeReply reply;
    // A 1xx head is interim, so the client keeps waiting for a final head that never comes. The
    // prefix is empty because the repeated piece is the whole reply.
    reply.stream = Stream{{}, "HTTP/1.1 100 Continue\r\n\r\n"};
    reply.streamCap = FakeBackend::kStreamCap;
    return reply;
}

FakeReply FakeReply::endlessTrailers()
{
    FakeReply reply;
    // The zero-size chunk ends the body, but the blank line that would end the trailers is left
    // out. The client has "hello" complete and still cannot finish the message.
    reply.stream = Stream{"HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n",
                          "x-trailer: 0123456789abcdef\r\n"};
    reply.streamCap = FakeBackend::kStreamCap;
    return reply;
}

FakeReply FakeReply::hugeHeaderLine(qsizetype lineBytes, const QByteArray &body)
{
    FakeReply reply = bytes(body);
    reply.headers.append({"x-padding", QByteArray(lineBytes, 'h')});
    return reply;
}

FakeReply FakeReply::manyHeaders(int count, const QByteArray &body)
{
    FakeReply reply = bytes(body);
    for (int i = 0; i < count; ++i)
        reply.headers.append({"x-h" + QByteArray::number(i), "v"});
    return reply;
}

FakeBackend::FakeBackend(QObject *parent)
    : QObject(parent)
{
    // Without a route the client gets a 404 with a JSON body, until setFallback puts another
    // handler here.
    m_fallback = [](const FakeRequest &) { return FakeReply::json({{"type", "error"}, {"code", "NOT_FOUND"}}, 404); };
}

FakeBackend::~FakeBackend()
{
    closeWebSockets();
}

bool FakeBackend::start(quint16 port)
{
    // The server is created once. A further call while it listens returns true and keeps the
    // current port, whatever port is asked for. Port 0 lets the system pick a free one, which
    // port() then reports.
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &FakeBackend::onNewConnection);
    }
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, port);
}

bool FakeBackend::startTls(quint16 port)
{
    if (!m_server) {
        auto *server = new QSslServer(this);
        QSslConfiguration own = QSslConfiguration::defaultConfiguration();
        own.setLocalCertificate(localCertificate());
        own.setPrivateKey(localCertificateKey());
        server->setSslConfiguration(own);
        // Handed over only once the handshake is done.
        connect(server, &QTcpServer::pendingConnectionAvailable, this, &FakeBackend::onNewConnection);
        m_server = server;
        // Set only where the TLS server is created, so the return below is false when start() has
        // already made a plain server.
        m_tls = true;
    }
    return m_tls && (m_server->isListening() || m_server->listen(QHostAddress::LocalHost, port));
}

quint16 FakeBackend::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QUrl FakeBackend::baseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(port()));
}

void FakeBackend::route(const QByteArray &method, const QByteArray &path, Handler handler)
{
    // An earlier route for the same method and path is dropped first, so a test can change an
    // answer midway by registering it again.
    m_routes.erase(std::remove_if(m_routes.begin(), m_routes.end(),
                                  [&](const auto &r) { return std::get<0>(r) == method && std::get<1>(r) == path; }),
                   m_routes.end());
    m_routes.append({method, path, std::move(handler)});
}

void FakeBackend::route(const QByteArray &method, const QByteArray &path, const FakeReply &reply)
{
    route(method, path, [reply](const FakeRequest &) { return reply; });
}

void FakeBackend::routePrefix(const QByteArray &method, const QByteArray &pathPrefix, Handler handler)
{
    m_prefixRoutes.append({method, pathPrefix, std::move(handler)});
    // Longest prefix first, so findHandler can take the first match: "/files/a/" is tried before
    // "/files/". The sort is stable, so among prefixes of equal length the one registered earlier
    // is tried first.
    std::stable_sort(m_prefixRoutes.begin(), m_prefixRoutes.end(),
                     [](const auto &a, const auto &b) { return std::get<1>(a).size() > std::get<1>(b).size(); });
}

void FakeBackend::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

void FakeBackend::setUpgradeHandler(std::function<void(QTcpSocket *)> handler)
{
    m_upgradeHandler = std::move(handler);
}

QList<FakeRequest> FakeBackend::requests() const
{
    return m_requests;
}

QList<FakeRequest> FakeBackend::requestsTo(const QByteArray &path) const
{
    QList<FakeRequest> result;
    for (const auto &r : m_requests)
        if (r.path == path)
            result.append(r);
    return result;
}

void FakeBackend::clearRequests()
{
    m_requests.clear();
}

int FakeBackend::activeRequests() const
{
    return m_active;
}

int FakeBackend::peakConcurrentRequests() const
{
    return m_peak;
}

int FakeBackend::connectionsAccepted() const
{
    return m_connections;
}

void FakeBackend::resetPeak()
{
    // Starts from the requests still running rather than from zero, since those already count
    // towards the next peak.
    m_peak = m_active;
}

qint64 FakeBackend::endlessBodyBytes() const
{
    return m_endlessBytes;
}

Handler FakeBackend::findHandler(const QByteArray &method, const QByteArray &path) const
{
    // Exact routes come before prefixes, whatever the order of registration, and the fallback
    // answers the rest.
    for (const auto &[m, p, handler] : m_routes)
        if (m == method && p == path)
            return handler;
    for (const auto &[m, p, handler] : m_prefixRoutes)
        if (m == method && path.startsWith(p))
            return handler;
    return m_fallback;
}

void FakeBackend::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        // A reply goes out in one write; no Nagle wait for an acknowledgement the client delays.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Belongs to the socket: the property carries the bare pointer, and the destroyed handler
        // frees it, so it lives exactly as long as the socket does.
        auto *state = new Connection;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, [state] { delete state; });
        socket->setProperty("velmoroConnection", QVariant::fromValue(static_cast<void *>(state)));
    }
}

void FakeBackend::onReadyRead(QTcpSocket *socket)
{
    auto *state = static_cast<Connection *>(socket->property("velmoroConnection").value<void *>());
    if (!state)
        return;
    // Looked at only between requests. Once bytes have been moved into the buffer, the taker of
    // the socket could no longer read the full head from it.
    if (m_upgradeHandler && state->buffer.isEmpty() && !state->busy) {
        // Peek only: an upgrade's request is read again by whoever takes the socket.
        const QByteArray head = socket->peek(kMaxHeadBytes + 1);
        const qsizetype headEnd = head.indexOf("\r\n\r\n");
        if (headEnd < 0 && head.size() <= kMaxHeadBytes)
            return; // the rest of the head is still to come
        // Header names and values are compared in lower case, with a single space after the colon.
        // A head over the limit falls through to the normal path, which aborts it if it has no
        // end.
        if (headEnd >= 0 && head.left(headEnd).toLower().contains("\nupgrade: websocket")) {
            // Both connections must go before the handover: otherwise this class would go on
            // reading the socket's bytes, and would delete the socket on disconnect although the
            // taker now owns it. The parse state is still freed when the socket is destroyed.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
            m_upgradeHandler(socket);
            return;
        }
    }
    state->buffer.append(socket->readAll());
    // The new bytes stay in the buffer; sendReply comes back for them when the current reply is
    // done.
    if (state->busy)
        return;

    const qsizetype headEnd = state->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (state->buffer.size() > kMaxHeadBytes)
            socket->abort();
        return;
    }
    // Lines are split at the line feed alone; trimming each one below takes off the carriage
    // return.
    const QList<QByteArray> lines = state->buffer.left(headEnd).split('\n');
    FakeRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 3) {
        socket->abort();
        return;
    }
    request.method = requestLine[0];
    const QByteArray target = requestLine[1];
    const qsizetype q = target.indexOf('?');
    request.path = q < 0 ? target : target.left(q);
    request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    bool lengthOk = true;
    const qsizetype length =
        request.header("content-length").isEmpty() ? 0 : request.header("content-length").toLongLong(&lengthOk);
    // A length that is not a number, or is negative, would break the size arithmetic below, so the
    // connection is dropped.
    if (!lengthOk || length < 0) {
        socket->abort();
        return;
    }
    // The 4 is the blank line's "\r\n\r\n". With the head ending at 100 and a content-length of 5,
    // the request is complete at 109 bytes. Until then nothing is consumed, and the head is parsed
    // again when more arrives.
    if (state->buffer.size() < headEnd + 4 + length)
        return; // wait for the rest of the body
    request.body = state->buffer.mid(headEnd + 4, length);
    // Takes out just this request; bytes after it are the start of the next one.
    state->buffer.remove(0, headEnd + 4 + length);
    request.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
    // Must come before dispatch: a reply without delay is sent inside that call, and its end
    // clears the flag again.
    state->busy = true;
    dispatch(socket, std::move(request));
}

void FakeBackend::dispatch(QTcpSocket *socket, FakeRequest request)
{
    ++m_active;
    m_peak = std::max(m_peak, m_active);
    // Recorded before the handler runs, so the handler and the signal's receivers already find
    // this request in requests().
    m_requests.append(request);
    emit requestReceived(request);
    const bool keepAlive = request.header("connection").toLower() != "close";
    // The handler runs at once even if its reply is held or delayed; only the sending waits.
    FakeReply reply = findHandler(request.method, request.path)(request);
    // The client may hang up while the reply is held, and the socket is then deleted; sendReply
    // checks for that.
    QPointer<QTcpSocket> guarded(socket);
    // Polled: the test's condition is usually a state of the client under test.
    auto send = std::make_shared<std::function<void()>>();
    *send = [this, guarded, reply = std::move(reply), keepAlive, weak = std::weak_ptr(send)]() mutable {
        // Asks again every 5 ms. The function keeps just a weak pointer to itself, as a strong one
        // would be a cycle that is never freed; the waiting timer holds the strong one that keeps
        // it alive until the next try.
        if (reply.holdUntil && !reply.holdUntil()) {
            QTimer::singleShot(5, this, [again = weak.lock()] {
                if (again)
                    (*again)();
            });
            return;
        }
        reply.holdUntil = nullptr;
        if (reply.delayBeforeHeadersMs > 0)
            QTimer::singleShot(reply.delayBeforeHeadersMs, this,
                               [this, guarded, reply, keepAlive] { sendReply(guarded, reply, keepAlive); });
        else
            sendReply(guarded, std::move(reply), keepAlive);
    };
    (*send)();
}

void FakeBackend::finishRequest()
{
    m_active = std::max(0, m_active - 1);
}

void FakeBackend::sendReply(QPointer<QTcpSocket> socket, FakeReply reply, bool keepAlive)
{
    // The client left before the answer. The request still has to be counted off, or
    // activeRequests() would stay too high.
    if (!socket) {
        finishRequest();
        return;
    }
    if (reply.closeWithoutReply) {
        finishRequest();
        socket->abort();
        return;
    }
    // Order matters from here: closing without a reply comes first, then endless streams, then raw
    // bytes, and only the rest gets a head built from status and headers.
    if (reply.endlessBody || reply.stream)
        return sendEndless(socket, reply);
    if (reply.raw && reply.bytesPerChunk > 0) {
        // A piece at a time, then the close.
        auto offset = std::make_shared<qsizetype>(0);
        auto *timer = new QTimer(this);
        timer->setInterval(reply.chunkIntervalMs);
        // The first piece goes out after one interval. Ten bytes in pieces of 4 go out as 4, 4 and
        // 2 on three ticks, and the fourth tick closes the connection. A client that leaves early
        // ends the timer the same way.
        connect(timer, &QTimer::timeout, this,
                [this, socket, timer, offset, bytes = *reply.raw, chunk = reply.bytesPerChunk] {
                    if (socket && *offset < bytes.size()) {
                        socket->write(bytes.mid(*offset, chunk));
                        *offset += chunk;
                        return;
                    }
                    timer->stop();
                    timer->deleteLater();
                    finishRequest();
                    if (socket)
                        socket->disconnectFromHost();
                });
        timer->start();
        return;
    }
    if (reply.raw) {
        socket->write(*reply.raw);
        socket->flush();
        finishRequest();
        socket->disconnectFromHost();
        return;
    }
    const bool closeAfter = !keepAlive || reply.truncateBody;
    // Built from the full body before any cut below, so the promised length stays that of the
    // whole body unless the reply sets its own content-length.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!hasHeader(reply.headers, "content-length"))
        head += "content-length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += closeAfter ? "connection: close\r\n" : "connection: keep-alive\r\n";
    head += "\r\n";

    QByteArray body = reply.body;
    bool stall = false;
    // For a body of 1000 bytes, a stall after 200 sends 200 and leaves the connection open, while
    // truncation sends 500 and closes; both heads promise 1000. The stall wins if both are set,
    // and a stall point at or past the body's end has no effect.
    if (reply.stallAfterBodyBytes >= 0 && reply.stallAfterBodyBytes < body.size()) {
        body.truncate(reply.stallAfterBodyBytes);
        stall = true;
    } else if (reply.truncateBody) {
        body.truncate(body.size() / 2);
    }

    // Sends the body chunk by chunk, then ends the exchange as the reply asks.
    auto finish = [this, socket, stall, closeAfter] {
        if (!socket) {
            finishRequest();
            return;
        }
        socket->flush();
        if (stall)
            return; // never answers further; the request stays active
        finishRequest();
        if (closeAfter) {
            socket->disconnectFromHost();
            return;
        }
        auto *state = static_cast<Connection *>(socket->property("velmoroConnection").value<void *>());
        if (state) {
            // Lets the connection take its next request. If the client sent one early, no new
            // readyRead may come for it, so it is picked up from the event loop, which also avoids
            // nesting one reply inside another.
            state->busy = false;
            if (!state->buffer.isEmpty())
                QTimer::singleShot(0, this, [this, socket] {
                    if (socket)
                        onReadyRead(socket);
                });
        }
    };

    // A chunk size of zero or less means no chunking.
    if (reply.bytesPerChunk <= 0 || body.size() <= reply.bytesPerChunk) {
        socket->write(head + body); // one write: head and body in one segment
        finish();
        return;
    }
    socket->write(head);
    auto offset = std::make_shared<qsizetype>(0);
    auto timer = new QTimer(this);
    timer->setInterval(reply.chunkIntervalMs);
    connect(timer, &QTimer::timeout, this, [socket, body, offset, timer, finish, chunk = reply.bytesPerChunk] {
        // finish() also handles a vanished socket, so the request is counted off here too.
        if (!socket) {
            timer->deleteLater();
            finish();
            return;
        }
        socket->write(body.mid(*offset, chunk));
        *offset += chunk;
        // Here the tick that sends the last piece also finishes: 10 bytes in chunks of 4 take
        // three ticks.
        if (*offset >= body.size()) {
            timer->stop();
            timer->deleteLater();
            finish();
        }
    });
    timer->start();
}

// Refills the socket whenever little is left to send, so the count says
// what the client took in, give or take the system's socket buffers.
void FakeBackend::sendEndless(QPointer<QTcpSocket> socket, const FakeReply &reply)
{
    constexpr qsizetype kPiece = 64 * 1024;
    QByteArray prefix;
    QByteArray block;
    if (reply.stream) {
        prefix = reply.stream->prefix;
        const QByteArray &piece = reply.stream->piece;
        // Small pieces are repeated to nearly 64 KiB, so that a write is worth its cost: the
        // 25-byte interim head goes in 2621 times, which makes 65525 bytes. A piece is never cut,
        // and one larger than 64 KiB is sent once per block.
        block = piece.repeated(std::max<qsizetype>(1, kPiece / std::max<qsizetype>(1, piece.size())));
    } else {
        prefix = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status)
                 + "\r\ntransfer-encoding: chunked\r\n";
        for (const auto &[name, value] : reply.headers)
            prefix += name + ": " + value + "\r\n";
        prefix += "\r\n";
        // One whole chunk: its size in hexadecimal ("10000" for 65536), the data and the closing
        // line break.
        block = QByteArray::number(kPiece, 16) + "\r\n" + QByteArray(kPiece, 'e') + "\r\n";
    }
    socket->write(prefix);
    auto sent = std::make_shared<qint64>(0);
    auto refill = [this, socket, block, sent, cap = reply.streamCap] {
        // Keeps up to about 256 KiB queued. The two limits differ: the reply's own cap counts this
        // stream and closes the connection, while the overall cap counts the blocks of every
        // endless reply of this backend and just stops writing, leaving the connection open.
        while (socket && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * kPiece
               && m_endlessBytes < kEndlessBodyCap) {
            if (cap > 0 && *sent >= cap) {
                socket->disconnectFromHost();
                return;
            }
            socket->write(block);
            *sent += block.size();
            m_endlessBytes += block.size();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, this, refill);
    // The request counts as active until the connection ends, whichever side closes it.
    connect(socket, &QTcpSocket::disconnected, this, [this] { finishRequest(); });
    refill();
}

bool FakeBackend::startWebSocket(quint16 port)
{
    if (!m_webSocketListener) {
        // Our own listener sees every connection first, so each handshake can
        // be refused, delayed or left unanswered before Qt's server gets it.
        m_webSocketServer = new QWebSocketServer(QStringLiteral("velmoro-fake"), QWebSocketServer::NonSecureMode, this);
        // This server never listens itself; it gets its sockets from answerHandshake and reports a
        // client here once the handshake is done.
        connect(m_webSocketServer, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *socket = m_webSocketServer->nextPendingConnection())
                onWebSocketClient(socket);
        });
        m_webSocketListener = new QTcpServer(this);
        connect(m_webSocketListener, &QTcpServer::newConnection, this, &FakeBackend::onWebSocketTcpConnection);
    }
    return m_webSocketListener->isListening() || m_webSocketListener->listen(QHostAddress::LocalHost, port);
}

void FakeBackend::onWebSocketTcpConnection()
{
    while (QTcpSocket *socket = m_webSocketListener->nextPendingConnection()) {
        // Attempts are appended and never removed, so the index stays valid for the handlers
        // below.
        const int index = int(m_attempts.size());
        // Plans are used up in the order connections arrive, not in the order handshakes are read;
        // when none is left, the default plan applies.
        const WebSocketHandshake plan =
            m_handshakePlans.isEmpty() ? WebSocketHandshake{} : m_handshakePlans.takeFirst();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        WebSocketAttempt attempt;
        attempt.startedAtMs = QDateTime::currentMSecsSinceEpoch();
        attempt.mode = plan.mode;
        m_attempts.append(attempt);
        m_attemptSockets.append(socket);
        // The QWebSocket made later does not show which TCP socket it came from, so its peer port
        // is the link back to the attempt. If a port is used again, the newer attempt replaces the
        // older one.
        m_attemptByPeerPort.insert(socket->peerPort(), index);

        // Connected to both disconnected and destroyed, since a socket may be deleted without the
        // first; the check keeps the earlier time and sends the signal once.
        auto ended = [this, index] {
            if (m_attempts[index].endedAtMs >= 0)
                return;
            m_attempts[index].endedAtMs = QDateTime::currentMSecsSinceEpoch();
            emit webSocketAttemptEnded(index);
        };
        connect(socket, &QTcpSocket::disconnected, this, ended);
        connect(socket, &QObject::destroyed, this, ended);
        // Until Qt's server takes it over, the socket is ours to delete.
        connect(socket, &QTcpSocket::disconnected, socket, [socket] {
            if (!socket->property("velmoroHandedOver").toBool())
                socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index, plan] {
            // Peek only: the accepted handshake is read again by Qt's server.
            const QByteArray head = socket->peek(kMaxHeadBytes + 1);
            const qsizetype headEnd = head.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                if (head.size() > kMaxHeadBytes)
                    socket->abort();
                return;
            }
            // The head is complete, so later bytes must not start a second answer.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            m_attempts[index].handshake = head.left(headEnd + 4);
            // The client gets no answer, and the connection stays open until the other side gives
            // up.
            if (plan.mode == WebSocketHandshake::Mode::stall)
                return;
            QPointer<QTcpSocket> guarded(socket);
            auto answer = [this, guarded, mode = plan.mode] {
                // During the delay the client may have left, so the socket is checked again before
                // it is answered.
                if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
                    answerHandshake(guarded, mode);
            };
            if (plan.delayMs > 0)
                QTimer::singleShot(plan.delayMs, this, answer);
            else
                answer();
        });
    }
}

void FakeBackend::answerHandshake(QTcpSocket *socket, WebSocketHandshake::Mode mode)
{
    if (mode == WebSocketHandshake::Mode::refuse) {
        socket->write("HTTP/1.1 403 Forbidden\r\ncontent-length: 0\r\nconnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // Marked before the handover, so that a disconnect from here on leaves the deletion to Qt's
    // server.
    socket->setProperty("velmoroHandedOver", true);
    m_webSocketServer->handleConnection(socket);
}

void FakeBackend::onWebSocketClient(QWebSocket *socket)
{
    // A client on a wrong path is closed after its handshake and gets no id, so it appears in the
    // attempts but not among the clients.
    if (socket->requestUrl().path() != QLatin1String("/websocket")) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
        return;
    }
    // Ids start at 1 and are the list index plus one: the third client has id 3 and sits at index
    // 2. Both lists only grow, so an id is never given to another client.
    const int id = int(m_clientsById.size()) + 1;
    m_clientsById.append(socket);
    m_framesById.append(QStringList());
    const int attempt = m_attemptByPeerPort.value(socket->peerPort(), -1);
    if (attempt >= 0)
        m_attempts[attempt].clientId = id;
    m_webSockets.append(socket);
    connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString &frame) {
        m_frames.append(frame);
        m_framesById[id - 1].append(frame);
        emit webSocketFrameReceived(frame);
    });
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    // Sent last, when the attempt, the lists and the frame handler are in place, so a receiver can
    // push to this client at once.
    emit webSocketClientConnected(id);
}

QWebSocket *FakeBackend::webSocketClient(int clientId) const
{
    // An id out of range gives null, which the methods that take an id check before they use the
    // socket.
    return clientId >= 1 && clientId <= m_clientsById.size() ? m_clientsById[clientId - 1].data() : nullptr;
}

QUrl FakeBackend::webSocketUrl() const
{
    const quint16 wsPort = m_webSocketListener ? m_webSocketListener->serverPort() : 0;
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/websocket").arg(wsPort));
}

QStringList FakeBackend::webSocketFrames() const
{
    return m_frames;
}

void FakeBackend::pushWebSocketFrame(const QString &frame)
{
    for (const auto &socket : std::as_const(m_webSockets))
        if (socket)
            socket->sendTextMessage(frame);
}

void FakeBackend::closeWebSockets()
{
    // abort() ends the connection without a closing handshake, so clients see a lost connection.
    // Ids, recorded frames and attempts are kept for the test to read afterwards.
    for (const auto &socket : std::as_const(m_webSockets))
        if (socket)
            socket->abort();
    m_webSockets.clear();
}

int FakeBackend::webSocketClientCount() const
{
    return int(std::count_if(m_webSockets.begin(), m_webSockets.end(),
                             [](const auto &s) { return s && s->state() == QAbstractSocket::ConnectedState; }));
}

void FakeBackend::scriptWebSocketHandshakes(const QList<WebSocketHandshake> &plans)
{
    // Replaces the plans not yet used; connections already accepted keep the plan they took.
    m_handshakePlans = plans;
}

QList<WebSocketAttempt> FakeBackend::webSocketAttempts() const
{
    return m_attempts;
}

QList<int> FakeBackend::webSocketClientIds() const
{
    QList<int> ids;
    // Going through the ids in order lists the clients still connected from oldest to newest.
    for (int id = 1; id <= m_clientsById.size(); ++id) {
        const QWebSocket *socket = webSocketClient(id);
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ids.append(id);
    }
    return ids;
}

QStringList FakeBackend::webSocketFramesFrom(int clientId) const
{
    // Frames stay readable after the client has gone. An unknown id gives the same empty list as a
    // client that sent nothing.
    return clientId >= 1 && clientId <= m_framesById.size() ? m_framesById[clientId - 1] : QStringList();
}

void FakeBackend::pushWebSocketFrame(int clientId, const QString &frame)
{
    if (QWebSocket *socket = webSocketClient(clientId))
        socket->sendTextMessage(frame);
}

void FakeBackend::pushWebSocketBinaryFrame(int clientId, const QByteArray &frame)
{
    if (QWebSocket *socket = webSocketClient(clientId))
        socket->sendBinaryMessage(frame);
}

void FakeBackend::dropWebSocketClient(int clientId)
{
    if (QWebSocket *socket = webSocketClient(clientId))
        socket->abort();
}

void FakeBackend::pushWebSocketRawBytes(int clientId, const QByteArray &bytes)
{
    // Writes to the TCP socket beneath the QWebSocket, so the bytes go out without framing and a
    // test can send broken frames. The attempt that carries the client's id leads to that socket.
    for (qsizetype i = 0; i < m_attempts.size(); ++i) {
        if (m_attempts[i].clientId == clientId && m_attemptSockets.value(i))
            m_attemptSockets[i]->write(bytes);
    }
}

} // namespace velmoro::testing
