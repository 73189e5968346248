/*
 * Runs HTTP GET requests directly on Qt sockets and presents them as a QNetworkReply. A reply
 * takes an idle connection from the manager's pool or opens one, sends its request and is then
 * driven by the socket's signals. Bytes gather in the head until its blank line; what follows
 * passes through the raw buffer into the body, where the caller reads it. Redirects and the one
 * retry start over on the same reply object. After success a connection that can serve again
 * returns to the pool; after a failure it is aborted.
 */
#include "core/net/download_reply.h"

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace velmoro::download_reply {

namespace {

constexpr const char *kHeadTooLargeProperty = "velmoroHeadTooLarge";
// Serves as the socket's own buffer limit and as the largest single body read. Once a paused reply
// leaves that buffer full, the system's buffer fills too and TCP slows the server down.
constexpr qint64 kSocketBuffer = 256 * 1024;
constexpr qsizetype kMaxChunkLine = 1024;
constexpr int kMaxIdlePerHost = 16;

bool isTls(const QUrl &url)
{
    return url.scheme() == QLatin1String("https");
}

int portOf(const QUrl &url)
{
    return url.port(isTls(url) ? 443 : 80);
}

// The scheme keeps TLS and plain connections apart, and the port is written out even when the URL
// has none: under https, no port and port 443 give the same key.
QString originKey(const QUrl &url)
{
    return url.scheme() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') + QString::number(portOf(url));
}

// Idle keep-alive connections of one manager, by host and port.
class Connections : public QObject {
public:
    explicit Connections(QObject *parent)
        : QObject(parent)
    {
        // connectionsOf() looks the pool up by this name, so the two literals must stay equal.
        setObjectName(QStringLiteral("velmoroDownloadConnections"));
    }

    // Tries the most recently used connection first and discards dead ones on the way. Null means
    // the caller must open its own. The socket stays a child of the pool until the caller takes it
    // over.
    QTcpSocket *take(const QString &key)
    {
        QList<QTcpSocket *> &idle = m_idle[key];
        while (!idle.isEmpty()) {
            QTcpSocket *socket = idle.takeLast();
            // Removes the handlers set in give(); otherwise the first bytes of the next answer
            // would make the pool delete a socket that is in use.
            disconnect(socket, nullptr, this, nullptr);
            // Bytes on an idle connection belong to no request: it cannot be trusted.
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
                return socket;
            socket->deleteLater();
        }
        return nullptr;
    }

    // The caller must have disconnected its own handlers and let go of its pointer, as succeed()
    // does, because from here the pool may delete the socket at any time.
    void give(const QString &key, QTcpSocket *socket)
    {
        QList<QTcpSocket *> &idle = m_idle[key];
        if (idle.size() >= kMaxIdlePerHost) {
            socket->deleteLater();
            return;
        }
        // Without the new parent the socket would be destroyed together with the reply that used
        // it.
        socket->setParent(this);
        idle.append(socket);
        // A server closing an idle connection, or talking on one, ends it.
        const auto drop = [this, key, socket] {
            // Both signals can fire for one socket. The second removal then finds nothing, and a
            // repeated deleteLater() is harmless.
            m_idle[key].removeOne(socket);
            socket->deleteLater();
        };
        connect(socket, &QTcpSocket::disconnected, this, drop);
        connect(socket, &QTcpSocket::readyRead, this, drop);
    }

private:
    QHash<QString, QList<QTcpSocket *>> m_idle;
};

// The pool is made on first use as a child of the manager, so it is shared by the manager's
// replies and goes away with it.
Connections &connectionsOf(QNetworkAccessManager &network)
{
    auto *found =
        network.findChild<Connections *>(QStringLiteral("velmoroDownloadConnections"), Qt::FindDirectChildrenOnly);
    return found ? *found : *new Connections(&network);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Holds one socket at a time. Signals are emitted synchronously and a receiver may abort the reply
// inside one, which is why the code checks isFinished() again after emitting.
class DownloadReply : public QNetworkReply {
public:
    DownloadReply(Connections &connections, const QNetworkRequest &request)
        : m_connections(&connections)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        // Unbuffered, so that QIODevice keeps no second copy and the unread part of m_body is what
        // the read bound measures.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        connect(this, &QNetworkReply::redirectAllowed, this, [this] { m_redirectAllowed = true; });
        begin();
    }
    ~DownloadReply() override
    {
        if (m_socket)
            m_socket->deleteLater();
    }

    void abort() override
    {
        if (isFinished())
            return;
        fail(OperationCanceledError, QStringLiteral("Operation canceled"));
    }

    qint64 bytesAvailable() const override { return m_body.size() - m_bodyRead + QIODevice::bytesAvailable(); }

protected:
    // Returns 0 while more may still come and -1 once the reply has finished and the body is used
    // up. Reading moves an index; the buffer is released when the last byte has been taken, which
    // avoids shifting its content on each read.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_body.size() - m_bodyRead);
        if (count <= 0)
            return isFinished() ? -1 : 0;
        std::copy_n(m_body.constData() + m_bodyRead, count, data);
        m_bodyRead += count;
        if (m_bodyRead == m_body.size()) {
            m_body.clear();
            m_bodyRead = 0;
        }
        if (m_paused) {
            m_paused = false;
            // Deferred to the event loop, because reading the socket can emit readyRead or
            // finished, and those should not arrive inside the caller's own read. Clearing the
            // flag first gives one timer per pause.
            QTimer::singleShot(0, this, [this] { readSocket(); });
        }
        return count;
    }

private:
    // The value none stands for an answer without a body as well as for a body read to its end;
    // readBody() completes the reply on either.
    enum class Body { none, length, chunked, untilClose };
    enum class Chunk { size, data, dataEnd, trailer };

    // Starts an attempt: the first one, a redirect hop or the retry. Parsing state of the previous
    // attempt is cleared, while the redirect count and m_forceNew carry over.
    void begin()
    {
        m_head.clear();
        m_raw.clear();
        m_inBody = false;
        m_received = false;
        const QString key = originKey(url());
        m_socket = m_connections && !m_forceNew ? m_connections->take(key) : nullptr;
        m_reused = m_socket != nullptr;
        if (!m_socket)
            m_socket = isTls(url()) ? new QSslSocket : new QTcpSocket;
        m_socket->setParent(this);
        m_socket->setReadBufferSize(kSocketBuffer);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { readSocket(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { socketClosed(); });
        // A close by the server is left to the disconnected handler, which first reads what had
        // already arrived.
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                socketFailed();
        });
        // A kept connection is already connected, and encrypted if it is TLS, so neither signal
        // awaited below would fire again.
        if (m_reused) {
            sendRequest();
            return;
        }
        if (auto *tls = qobject_cast<QSslSocket *>(m_socket)) {
            // The request's configuration, as Qt's own client takes it: by default the peer and its name are verified.
            tls->setSslConfiguration(request().sslConfiguration());
            connect(tls, &QSslSocket::encrypted, this, [this] { sendRequest(); });
            tls->connectToHostEncrypted(url().host(), quint16(portOf(url())));
            return;
        }
        connect(m_socket, &QTcpSocket::connected, this, [this] { sendRequest(); });
        m_socket->connectToHost(url().host(), quint16(portOf(url())));
    }

    void sendRequest()
    {
        QByteArray target = url().path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (url().hasQuery())
            target += '?' + url().query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = url().host(QUrl::FullyEncoded).toLatin1();
        // QUrl gives an IPv6 host without its brackets, which the Host header requires. A colon
        // tells such a host from a name.
        if (host.contains(':'))
            host = '[' + host + ']';
        QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + host;
        if (url().port() != -1)
            head += ':' + QByteArray::number(url().port());
        head += "\r\n";
        const QList<QByteArray> names = request().rawHeaderList();
        for (const QByteArray &name : names)
            head += name + ": " + request().rawHeader(name) + "\r\n";
        head += "Connection: keep-alive\r\n\r\n";
        m_socket->write(head);
    }

    // The common entry for new data, for resuming after a pause and for a close. Body bytes that
    // came along with the head are handled in the same call, since no further signal may announce
    // them.
    void readSocket()
    {
        if (isFinished() || !m_socket)
            return;
        if (!m_inBody && !readHead())
            return;
        readBody();
    }

    // True once the head is in and accepted; false while it is incomplete or after a failure.
    bool readHead()
    {
        for (;;) {
            qsizetype end = m_head.indexOf("\r\n\r\n");
            qsizetype skip = 4;
            // Line ends without a carriage return are accepted too, and the earlier blank line
            // wins. In "HTTP/1.1 200 OK\r\n\r\nab\n\ncd" the head ends at 15, not at the "\n\n"
            // that belongs to the body.
            if (const qsizetype bare = m_head.indexOf("\n\n"); bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                skip = 2;
            }
            if (end >= 0) {
                m_raw = m_head.mid(end + skip);
                m_head.truncate(end);
                if (!acceptHead())
                    return false;
                if (!m_interim)
                    return true;
                m_head = std::exchange(m_raw, {}); // the real answer follows
                continue;
            }
            if (m_head.size() > kMaxHeadBytes)
                return refuseHead();
            // Asks for one byte beyond the limit, so that an oversized head shows in the check
            // above while the buffer stays bounded. The requested size is at least 1 here.
            const QByteArray block = m_socket->read(kMaxHeadBytes + 1 - m_head.size());
            if (block.isEmpty())
                return false;
            m_received = true;
            m_head += block;
        }
    }

    bool refuseHead()
    {
        // Set before fail(), whose signals may lead a receiver straight to headTooLarge().
        setProperty(kHeadTooLargeProperty, true);
        fail(ProtocolFailure, QStringLiteral("The reply from %1 has headers too large to read.").arg(url().host()));
        return false;
    }

    // Returns false when readHead() must stop: after a failure, an abort by a receiver or a
    // redirect. "HTTP/1.1 404 Not Found" splits into the version, the code 404 and the words
    // rejoined as the reason phrase.
    bool acceptHead()
    {
        const QList<QByteArray> lines = m_head.split('\n');
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        bool numeric = false;
        const int code = status.value(1).toInt(&numeric);
        if (status.size() < 2 || !status[0].startsWith("HTTP/1.") || !numeric || code < 100 || code > 999) {
            failNotHttp();
            return false;
        }
        if (lines.size() - 1 > kMaxHeaderFields)
            return refuseHead();
        QList<QPair<QByteArray, QByteArray>> fields;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                failNotHttp();
                return false;
            }
            fields.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        m_interim = code == 100;
        // Leaves before any field is stored, so headers of the interim answer do not mix with
        // those of the real one.
        if (m_interim)
            return true;
        m_keepAlive = status[0] == "HTTP/1.1";
        QByteArray length;
        m_body.clear();
        m_bodyRead = 0;
        for (const auto &[name, value] : std::as_const(fields)) {
            const QByteArray lower = name.toLower();
            if (lower == "connection" && value.toLower().contains("close"))
                m_keepAlive = false;
            if (lower == "content-length")
                length = value;
            if (lower == "transfer-encoding" && value.toLower().contains("chunked"))
                m_mode = Body::chunked;
            // Repeated fields are joined: "A: 1" and "A: 2" become "1, 2".
            const QByteArray before = rawHeader(name);
            setRawHeader(name, before.isEmpty() ? value : before + ", " + value);
        }
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, code);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(status.mid(2).join(' ')));
        // Chunked coding outranks a declared length. Otherwise "500" means 500 bytes, "0" no body,
        // and a missing or unreadable length a body that lasts until the server closes, which
        // rules out reusing the connection.
        if (m_mode != Body::chunked) {
            bool valid = false;
            m_left = length.toLongLong(&valid);
            m_mode = valid && m_left >= 0 ? Body::length : Body::untilClose;
            if (m_mode == Body::untilClose)
                m_keepAlive = false;
            if (m_mode == Body::length && m_left == 0)
                m_mode = Body::none;
        }
        // These answers have no body whatever their headers say. A 304 declaring 500 bytes would
        // otherwise leave the reply waiting for them.
        if (code == 204 || code == 304 || code < 200) {
            m_mode = Body::none;
        }
        m_chunk = Chunk::size;
        m_inBody = true;
        // Redirects are followed under this policy alone; with another one, the 3xx answer reaches
        // the caller as it is.
        const bool vetted = request().attribute(QNetworkRequest::RedirectPolicyAttribute).toInt()
                            == QNetworkRequest::UserVerifiedRedirectPolicy;
        if (vetted && isRedirect(code) && hasRawHeader("location"))
            return followRedirect();
        emit metaDataChanged();
        return !isFinished();
    }

    // Returns false on every path, since the current answer's body must not be read. After
    // begin(), the new socket's signals carry on.
    bool followRedirect()
    {
        // With a limit of 2, counts 0 and 1 pass and the third redirect fails.
        if (m_redirects >= request().maximumRedirectsAllowed()) {
            fail(TooManyRedirectsError, QStringLiteral("Too many redirects from %1.").arg(url().host()));
            return false;
        }
        const QUrl target = url().resolved(QUrl::fromEncoded(rawHeader("location")));
        // Consent is needed for each hop and must be given while the signal runs, because the flag
        // is tested right after it.
        m_redirectAllowed = false;
        emit redirected(target);
        if (isFinished() || !m_redirectAllowed)
            return false; // refused: the receiver has ended the reply
        ++m_redirects;
        // The redirect's body is still unread, so this connection cannot go back to the pool.
        dropSocket();
        const auto hop = rawHeaderPairs();
        // Old fields must go, or acceptHead() would join the next answer's values onto them. The
        // loop runs over a copy because the headers change meanwhile.
        for (const auto &[name, value] : hop)
            setRawHeader(name, QByteArray()); // a null value removes it
        setUrl(target);
        // acceptHead() does not reset a chunked mode, so one left over here would be applied to
        // the next answer.
        m_mode = Body::none;
        begin();
        return false;
    }

    void readBody()
    {
        // The caller's limit on unread bytes; 0 means none. It is checked before a socket read,
        // not within it: with a limit of 1000 and 999 unread, up to 1000 more are still taken.
        const qint64 bound = readBufferSize() > 0 ? readBufferSize() : std::numeric_limits<qint64>::max();
        qint64 added = 0;
        while (!isFinished() && m_mode != Body::none) {
            if (m_raw.isEmpty()) {
                if (m_body.size() - m_bodyRead >= bound) {
                    m_paused = true;
                    break;
                }
                m_raw = m_socket->read(std::min<qint64>(kSocketBuffer, bound));
                if (m_raw.isEmpty())
                    break;
            }
            const qint64 took = takeRaw(bound);
            if (took < 0)
                break; // a chunk line is not complete yet
            added += took;
        }
        // One readyRead covers the whole pass and precedes finished, so the last bytes are
        // announced before the end.
        if (added > 0) {
            emit readyRead();
            if (isFinished())
                return;
        }
        if (m_mode == Body::none && !isFinished())
            succeed();
    }

    // Moves bytes of the raw stream into the body; the mode turns none at the
    // end. -1: more bytes are needed first.
    qint64 takeRaw(qint64 bound)
    {
        if (m_mode == Body::untilClose || m_mode == Body::length) {
            qint64 count = m_raw.size();
            // Bytes beyond the declared length stay in m_raw: with 10 left and 12 at hand, 2
            // remain and keep succeed() from pooling the connection.
            if (m_mode == Body::length)
                count = std::min(count, m_left);
            appendBody(m_raw.first(count));
            m_raw.remove(0, count);
            if (m_mode == Body::length && (m_left -= count) == 0)
                m_mode = Body::none;
            return count;
        }
        return takeChunked(bound);
    }

    // Takes one step per call; 0 means progress without body bytes, or a failure.
    // "5\r\nhello\r\n0\r\n\r\n" goes through size 5, data, the line end after it, size 0 and an
    // empty trailer line, which ends the body.
    qint64 takeChunked(qint64 bound)
    {
        switch (m_chunk) {
        case Chunk::size:
        case Chunk::dataEnd:
        case Chunk::trailer: {
            const qsizetype newline = m_raw.indexOf('\n');
            if (newline < 0) {
                // Limits how much an endless line can pile up. A shorter unfinished line gets one
                // more read, and -1 then waits for the socket.
                if (m_raw.size() > kMaxChunkLine) {
                    failNotHttp();
                    return 0;
                }
                const QByteArray more = m_socket->read(kMaxChunkLine); // a line split over two reads
                m_raw += more;
                return more.isEmpty() ? -1 : 0;
            }
            const QByteArray line = m_raw.left(newline).trimmed();
            m_raw.remove(0, newline + 1);
            if (m_chunk == Chunk::dataEnd) {
                m_chunk = Chunk::size;
            } else if (m_chunk == Chunk::trailer) {
                // Trailer fields are skipped, not added to the headers; the blank line ends the
                // body.
                if (line.isEmpty())
                    m_mode = Body::none;
            } else {
                bool valid = false;
                const qsizetype extension = line.indexOf(';');
                // Sizes are hexadecimal and may carry an extension: "1a;x=1" gives 26.
                m_left = (extension < 0 ? line : line.left(extension)).trimmed().toLongLong(&valid, 16);
                if (!valid || m_left < 0) {
                    failNotHttp();
                    return 0;
                }
                m_chunk = m_left == 0 ? Chunk::trailer : Chunk::data;
            }
            return 0;
        }
        case Chunk::data: {
            const qint64 count = std::min<qint64>({m_raw.size(), m_left, bound});
            appendBody(m_raw.first(count));
            m_raw.remove(0, count);
            if ((m_left -= count) == 0)
                m_chunk = Chunk::dataEnd;
            return count;
        }
        }
        return 0;
    }

    void appendBody(QByteArrayView bytes)
    {
        if (m_bodyRead > 0 && m_bodyRead == m_body.size()) {
            m_body.clear();
            m_bodyRead = 0;
        }
        m_body.append(bytes);
    }

    void succeed()
    {
        QTcpSocket *socket = std::exchange(m_socket, nullptr);
        disconnect(socket, nullptr, this, nullptr);
        // Reuse needs the server's consent, no stray bytes in either buffer and a pool that still
        // exists. The hand-over comes before finished, so a request started by a receiver can
        // already take this connection.
        if (m_keepAlive && m_raw.isEmpty() && socket->bytesAvailable() == 0 && m_connections)
            m_connections->give(originKey(url()), socket);
        else
            socket->deleteLater();
        setFinished(true);
        emit finished();
    }

    void fail(NetworkError code, const QString &text)
    {
        // The first outcome stands, so finished is not emitted twice. Body bytes received earlier
        // stay readable.
        if (isFinished())
            return;
        dropSocket();
        setError(code, text);
        setFinished(true);
        emit errorOccurred(code);
        emit finished();
    }

    void failNotHttp() { fail(ProtocolFailure, QStringLiteral("The reply from %1 is not HTTP.").arg(url().host())); }

    void dropSocket()
    {
        if (!m_socket)
            return;
        QTcpSocket *socket = std::exchange(m_socket, nullptr);
        // Must precede abort(), which emits disconnected and would re-enter socketClosed().
        // Deletion is deferred because this can run inside one of the socket's own signals.
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }

    // A kept connection the server had closed meanwhile fails before any answer: once more on a new one.
    bool retryFresh()
    {
        // A new connection's failure is final, as is one after part of an answer has arrived. The
        // retry cannot loop, because its connection is not a reused one.
        if (!m_reused || m_received)
            return false;
        dropSocket();
        m_forceNew = true; // a new connection, not another kept one
        begin();
        return true;
    }

    void socketClosed()
    {
        if (isFinished() || !m_socket)
            return;
        readSocket(); // what arrived before the close
        if (isFinished() || !m_socket)
            return;
        if (!m_inBody) {
            if (!retryFresh())
                fail(RemoteHostClosedError, QStringLiteral("Connection closed by %1.").arg(url().host()));
            return;
        }
        // Here the close is the regular end of the body. With a declared length or chunks it means
        // data is missing and falls through to the error.
        if (m_mode == Body::untilClose) {
            m_mode = Body::none;
            m_keepAlive = false;
            succeed();
            return;
        }
        fail(RemoteHostClosedError, QStringLiteral("Connection closed by %1.").arg(url().host()));
    }

    void socketFailed()
    {
        if (isFinished() || !m_socket || retryFresh())
            return;
        // Read before fail(), which lets go of the socket. Errors without a counterpart below
        // become UnknownNetworkError but keep the socket's text.
        const QAbstractSocket::SocketError error = m_socket->error();
        const QString text = m_socket->errorString();
        fail(error == QAbstractSocket::ConnectionRefusedError    ? ConnectionRefusedError
             : error == QAbstractSocket::HostNotFoundError       ? HostNotFoundError
             : error == QAbstractSocket::SslHandshakeFailedError ? SslHandshakeFailedError
                                                                 : UnknownNetworkError,
             text);
    }

    // The pool and the reply are both children of the manager, so the pool may be destroyed first;
    // the pointer then turns null.
    QPointer<Connections> m_connections;
    QTcpSocket *m_socket = nullptr;
    bool m_reused = false;
    bool m_received = false; // a byte of the answer arrived on this connection
    bool m_inBody = false;
    bool m_keepAlive = false;
    bool m_paused = false; // the read bound is reached; reading resumes when the caller reads
    bool m_redirectAllowed = false;
    bool m_forceNew = false;
    bool m_interim = false; // the head just read was "100 Continue"
    int m_redirects = 0;
    QByteArray m_head;
    QByteArray m_raw;  // bytes read from the socket, not yet taken into the body
    QByteArray m_body; // body bytes for the caller, read from m_bodyRead on
    qint64 m_bodyRead = 0;
    Body m_mode = Body::none;
    Chunk m_chunk = Chunk::size;
    qint64 m_left = 0; // bytes left of the declared length, or of the chunk
};

} // namespace

// The request starts during construction and is answered through socket signals, so the calling
// thread needs an event loop. The manager deletes the reply at the latest with itself.
QNetworkReply *get(QNetworkAccessManager &network, const QNetworkRequest &request)
{
    auto *reply = new DownloadReply(connectionsOf(network), request);
    reply->setParent(&network); // as the manager's own replies
    return reply;
}

bool headTooLarge(const QNetworkReply *reply)
{
    // A reply without the property, including one made elsewhere, yields false.
    return reply->property(kHeadTooLargeProperty).toBool();
}

} // namespace velmoro::download_reply
