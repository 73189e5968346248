#include "local_proxy.h"

#include <QCryptographicHash>
#include <QHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace velmoro::testing {

namespace {

constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qint64 kBuffer = 256 * 1024; // per socket and direction: beyond it, reading waits
constexpr int kIdleMs = 30000;

} // namespace

// One client connection and, once its head is read, its connection to the origin.
struct LocalProxy::Link {
    QTcpSocket *client = nullptr;
    QTcpSocket *upstream = nullptr;
    QTimer *idle = nullptr;
    QByteArray head; // the client's head while it is incomplete, then what followed it
    int record = -1; // index into m_requests
    bool piping = false;
    bool closed = false;
};

LocalProxy::LocalProxy(QObject *parent)
    : QObject(parent)
{}

LocalProxy::~LocalProxy()
{
    if (m_server)
        m_server->close();
    for (Link *link : std::as_const(m_links)) {
        dropSockets(link);
        delete link->idle;
        delete link;
    }
    qDeleteAll(m_closed);
}

bool LocalProxy::start()
{
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &LocalProxy::onNewConnection);
    }
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 LocalProxy::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QByteArray LocalProxy::address() const
{
    return "http://127.0.0.1:" + QByteArray::number(port());
}

QByteArray LocalProxy::address(const QString &user, const QString &password) const
{
    return "http://" + QUrl::toPercentEncoding(user) + ':' + QUrl::toPercentEncoding(password)
           + "@127.0.0.1:" + QByteArray::number(port());
}

void LocalProxy::requireCredentials(const QString &user, const QString &password, Scheme scheme)
{
    m_scheme = scheme;
    m_user = user.toUtf8();
    m_password = password.toUtf8();
    m_authorization = "Basic " + (user + ':' + password).toUtf8().toBase64();
}

bool LocalProxy::authorized(const ProxiedRequest &request) const
{
    if (m_authorization.isEmpty())
        return true;
    for (const auto &[name, value] : request.headers) {
        if (name != "proxy-authorization")
            continue;
        return m_scheme == Scheme::basic ? value == m_authorization : digestAuthorized(request, value);
    }
    return false;
}

namespace {

QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The parameters of a "Digest k=v, k=\"v\", ..." value; commas inside quotes stay.
QHash<QByteArray, QByteArray> digestParameters(const QByteArray &value)
{
    QHash<QByteArray, QByteArray> parameters;
    if (!value.startsWith("Digest "))
        return parameters;
    const QByteArray list = value.mid(7);
    qsizetype at = 0;
    while (at < list.size()) {
        const qsizetype equals = list.indexOf('=', at);
        if (equals < 0)
            break;
        const QByteArray name = list.mid(at, equals - at).trimmed().toLower();
        QByteArray text;
        qsizetype next = equals + 1;
        while (next < list.size() && list[next] == ' ')
            ++next;
        if (next < list.size() && list[next] == '"') {
            const qsizetype close = list.indexOf('"', next + 1);
            text = list.mid(next + 1, close < 0 ? -1 : close - next - 1);
            next = close < 0 ? list.size() : close + 1;
            const qsizetype comma = list.indexOf(',', next);
            next = comma < 0 ? list.size() : comma + 1;
        } else {
            const qsizetype comma = list.indexOf(',', next);
            text = list.mid(next, comma < 0 ? -1 : comma - next).trimmed();
            next = comma < 0 ? list.size() : comma + 1;
        }
        parameters.insert(name, text);
        at = next;
    }
    return parameters;
}

constexpr const char *kRealm = "velmoro test proxy";

} // namespace

bool LocalProxy::digestAuthorized(const ProxiedRequest &request, const QByteArray &value) const
{
    const QHash<QByteArray, QByteArray> given = digestParameters(value);
    const QByteArray nonce = given.value("nonce");
    if (given.value("username") != m_user || given.value("realm") != kRealm || !m_nonces.contains(nonce)
        || given.value("uri") != request.target)
        return false;
    const QByteArray secret = md5Hex(m_user + ':' + kRealm + ':' + m_password);
    const QByteArray asked = md5Hex(request.method + ':' + given.value("uri"));
    const QByteArray qop = given.value("qop");
    const QByteArray expected =
        qop == "auth"
            ? md5Hex(secret + ':' + nonce + ':' + given.value("nc") + ':' + given.value("cnonce") + ":auth:" + asked)
            : md5Hex(secret + ':' + nonce + ':' + asked);
    return given.value("response") == expected;
}

// A CONNECT keeps its connection for the answer to the challenge; a plain
// request may have a body behind its head, so its connection closes. The
// challenge has a body, as a real proxy's page, that the client must skip.
void LocalProxy::challenge(Link *link, bool tunnel)
{
    static const QByteArray page = "<html><body>Proxy credentials required.</body></html>";
    QByteArray offer = QByteArray("Basic realm=\"") + kRealm + '"';
    if (m_scheme == Scheme::digest) {
        m_nonces.append(QByteArray::number(QRandomGenerator::global()->generate64(), 16));
        offer = QByteArray("Digest realm=\"") + kRealm + "\", nonce=\"" + m_nonces.last()
                + "\", qop=\"auth\", algorithm=MD5";
    }
    link->client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                        "proxy-authenticate: "
                        + offer
                        + "\r\n"
                          "content-type: text/html\r\n"
                          "content-length: "
                        + QByteArray::number(page.size()) + (tunnel ? "\r\n" : "\r\nconnection: close\r\n") + "\r\n"
                        + page);
    if (!tunnel) {
        link->client->disconnectFromHost();
        return;
    }
    if (link->head.contains("\r\n\r\n"))
        readHead(link); // the next head is already here
}

QList<ProxiedRequest> LocalProxy::requests() const
{
    return m_requests;
}

void LocalProxy::clearRequests()
{
    m_requests.clear();
    for (Link *link : std::as_const(m_links))
        link->record = -1;
}

void LocalProxy::onNewConnection()
{
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        if (m_links.size() >= kMaxConnections) {
            client->abort();
            client->deleteLater();
            continue;
        }
        auto *link = new Link;
        link->client = client;
        link->idle = new QTimer;
        link->idle->setSingleShot(true);
        link->idle->setInterval(kIdleMs);
        m_links.append(link);
        client->setReadBufferSize(kBuffer);
        connect(link->idle, &QTimer::timeout, this, [this, link] { close(link); });
        connect(client, &QTcpSocket::readyRead, this, [this, link] {
            link->idle->start();
            if (link->piping)
                pump(link->client, link->upstream);
            else if (!link->upstream)
                readHead(link);
        });
        connect(client, &QTcpSocket::bytesWritten, this, [this, link] {
            if (link->piping)
                pump(link->upstream, link->client);
        });
        connect(client, &QTcpSocket::disconnected, this, [this, link] {
            if (link->piping && link->upstream->state() == QAbstractSocket::ConnectedState) {
                link->upstream->write(link->client->readAll());
                link->upstream->disconnectFromHost(); // sends what is queued first
                if (link->closed || link->upstream->state() != QAbstractSocket::UnconnectedState)
                    return;
            }
            close(link);
        });
        link->idle->start();
        readHead(link);
    }
}

void LocalProxy::readHead(Link *link)
{
    QTcpSocket *client = link->client;
    link->head += client->read(kMaxHeadBytes + 1 - link->head.size());
    const qsizetype end = link->head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (link->head.size() > kMaxHeadBytes)
            close(link);
        return;
    }
    const QList<QByteArray> lines = link->head.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    ProxiedRequest request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    const bool tunnel = request.method == "CONNECT";
    QByteArray forwardHead;
    if (tunnel) {
        const qsizetype colon = request.target.lastIndexOf(':');
        request.host = request.target.left(colon).toLower();
        request.port = quint16(colon > 0 ? request.target.mid(colon + 1).toUShort() : 0);
    } else {
        const QUrl url = QUrl::fromEncoded(request.target, QUrl::StrictMode);
        if (url.scheme() == QLatin1String("http")) {
            request.host = url.host(QUrl::FullyEncoded).toLatin1().toLower();
            request.port = quint16(url.port(80));
            QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
            if (path.isEmpty())
                path = "/";
            if (url.hasQuery())
                path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
            // One request per connection: the origin closes after its answer, and so do we.
            forwardHead = request.method + ' ' + path + ' ' + requestLine.value(2) + "\r\n";
            for (const auto &[name, value] : std::as_const(request.headers))
                if (!name.startsWith("proxy-") && name != "connection")
                    forwardHead += name + ": " + value + "\r\n";
            forwardHead += "connection: close\r\n\r\n";
        }
    }
    link->head.remove(0, end + 4);
    if (request.port == 0 || request.host.isEmpty() || requestLine.size() < 3) {
        client->write("HTTP/1.1 400 Bad Request\r\ncontent-length: 0\r\nconnection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    link->record = int(m_requests.size());
    request.challenged = !authorized(request);
    m_requests.append(request);
    emit requestCarried(request);
    if (request.challenged) {
        link->record = -1;
        challenge(link, tunnel);
        return;
    }

    auto *upstream = new QTcpSocket;
    link->upstream = upstream;
    upstream->setReadBufferSize(kBuffer);
    connect(upstream, &QTcpSocket::connected, this, [this, link, tunnel, forwardHead] {
        if (link->record >= 0)
            m_requests[link->record].reachedOrigin = true;
        link->piping = true;
        if (tunnel)
            link->client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        else
            link->upstream->write(forwardHead);
        link->upstream->write(std::exchange(link->head, {}));
        pump(link->client, link->upstream);
    });
    connect(upstream, &QTcpSocket::errorOccurred, this, [this, link](QAbstractSocket::SocketError) {
        if (link->piping)
            return; // a close; `disconnected` follows
        link->client->write("HTTP/1.1 502 Bad Gateway\r\ncontent-length: 0\r\nconnection: close\r\n\r\n");
        link->client->disconnectFromHost();
    });
    connect(upstream, &QTcpSocket::readyRead, this, [this, link] {
        link->idle->start();
        pump(link->upstream, link->client);
    });
    connect(upstream, &QTcpSocket::bytesWritten, this, [this, link] { pump(link->client, link->upstream); });
    connect(upstream, &QTcpSocket::disconnected, this, [this, link] {
        if (link->client->state() == QAbstractSocket::ConnectedState) {
            link->client->write(link->upstream->readAll());
            link->client->disconnectFromHost();
            if (link->closed || link->client->state() != QAbstractSocket::UnconnectedState)
                return;
        }
        close(link);
    });
    upstream->connectToHost(QHostAddress::LocalHost, request.port);
}

void LocalProxy::pump(QTcpSocket *from, QTcpSocket *to)
{
    if (!from || !to || to->state() != QAbstractSocket::ConnectedState)
        return;
    while (from->bytesAvailable() > 0 && to->bytesToWrite() < kBuffer)
        to->write(from->read(64 * 1024));
}

void LocalProxy::dropSockets(Link *link)
{
    for (QTcpSocket *socket : {link->client, link->upstream}) {
        if (!socket)
            continue;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void LocalProxy::close(Link *link)
{
    if (link->closed)
        return;
    link->closed = true;
    m_links.removeOne(link);
    dropSockets(link);
    link->idle->disconnect(this);
    link->idle->stop();
    link->idle->deleteLater();
    // Deferred: a handler of this link may still be on the stack.
    m_closed.append(link);
    QTimer::singleShot(0, this, [this, link] {
        m_closed.removeOne(link);
        delete link;
    });
}

} // namespace velmoro::testing
