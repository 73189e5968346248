/*
 * Carries HTTP requests, CONNECT tunnels and SOCKS5 connections to ports on this machine, and can
 * ask for credentials, refuse or fail on demand. Each accepted client gets a Link: readHead() or
 * readSocks() collects its request, the credential, fault and lock settings decide its fate, and
 * openUpstream() connects to the origin, after which pump() moves bytes both ways. A Link stays in
 * m_links until close(), then waits in m_closed for its deferred deletion. Every request that
 * could be read is recorded before it is answered. Call start() before asking for an address,
 * since the port is 0 until then.
 */
#include "local_proxy.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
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
// Bytes from either side start this time again; a link silent for 30 seconds is closed.
constexpr int kIdleMs = 30000;

} // namespace

// One client connection and, once its head is read, its connection to the origin.
struct LocalProxy::Link {
    QTcpSocket *client = nullptr;
    QTcpSocket *upstream = nullptr;
    QTimer *idle = nullptr;
    QByteArray head; // the client's head while it is incomplete, then what followed it
    // Set to -1 again after a refusal, a fault or clearRequests(), so a later connect does not
    // mark some other request as having reached its origin.
    int record = -1; // index into m_requests
    // True once the origin is connected; from then on bytes pass through without being parsed.
    bool piping = false;
    QDeadlineTimer held; // the origin's first bytes wait until then
    // Makes a second close() do nothing, and tells the disconnect handlers that a nested call has
    // already ended the link.
    bool closed = false;
    bool hung = false;        // a scripted fault: nothing more is read or answered
    QList<QByteArray> nonces; // Digest: those this connection was given
    bool socks = false;
    int socksStage = 0;          // greeting, user and password, request, piping
    QByteArray socksCredentials; // "user:password" as the client sent them
};

LocalProxy::LocalProxy(QObject *parent)
    : QObject(parent)
{}

// The deferred deletions that close() queues do not run once this object is gone, so the links
// still waiting in m_closed are deleted here.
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

// Port 0 lets the system pick a free one. A second call while listening just answers true.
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

// Encoding keeps the separators unambiguous: the password "a@b" becomes "a%40b", so the only '@'
// left is the one before the host.
QByteArray LocalProxy::address(const QString &user, const QString &password) const
{
    return "http://" + QUrl::toPercentEncoding(user) + ':' + QUrl::toPercentEncoding(password)
           + "@127.0.0.1:" + QByteArray::number(port());
}

QByteArray LocalProxy::socksAddress(const QString &user, const QString &password) const
{
    // Without a user the password is left out too, which gives an address with no credentials at
    // all.
    const QByteArray credentials =
        user.isEmpty() ? QByteArray() : QUrl::toPercentEncoding(user) + ':' + QUrl::toPercentEncoding(password) + '@';
    return "socks5://" + credentials + "127.0.0.1:" + QByteArray::number(port());
}

// Turns off credentials, faults, locks and delays. Open connections, recorded requests and the
// nonces already given stay as they are.
void LocalProxy::reset()
{
    m_authorization.clear();
    m_user.clear();
    m_password.clear();
    m_scheme = Scheme::basic;
    m_faults = 0;
    m_closeAfterChallenge = false;
    m_zeroLengthChallenge = false;
    m_bindNonces = false;
    m_padding = 0;
    m_lockAfter = -1;
    m_locked = false;
    m_carriedRight = 0;
    m_holdRefusals = 0;
    m_heldSoFar = 0;
    m_held.clear();
    m_originDelay = 0;
}

// Each fault that strikes takes one from `times`. Unless everyRequest is set, only requests that
// carry proxy credentials are struck.
void LocalProxy::inject(Fault fault, int times, bool everyRequest)
{
    m_fault = fault;
    m_faults = times;
    m_faultEveryRequest = everyRequest;
}

void LocalProxy::closeAfterChallenge(bool close, bool zeroLength)
{
    m_closeAfterChallenge = close;
    m_zeroLengthChallenge = zeroLength;
}

void LocalProxy::padAnswers(int fields)
{
    m_padding = fields;
}

// Once locked, the first refusals of credentials are held until all of
// them came, then answered together.
bool LocalProxy::holdRefusal(Link *link, const ProxiedRequest &request, std::function<void()> answer)
{
    // readSocks() adds a header of this name to its own refusals, so both protocols are recognised
    // by the same test.
    const bool carries = std::any_of(request.headers.begin(), request.headers.end(),
                                     [](const auto &header) { return header.first == "proxy-authorization"; });
    // m_heldSoFar does not go down when the answers are released, so after the first
    // m_holdRefusals refusals the later ones are answered at once.
    if (!m_locked || !carries || m_heldSoFar >= m_holdRefusals)
        return false;
    ++m_heldSoFar;
    m_held.append({link, std::move(answer)});
    // The list is emptied before the first answer goes out, because an answer may read the next
    // head and come back here. A link closed in the meantime is skipped.
    const auto release = [this] {
        for (const auto &[held, answer] : std::exchange(m_held, {}))
            if (m_links.contains(held))
                answer();
    };
    // With m_holdRefusals at 2, the first refusal starts the timer and the second releases both;
    // the timer then finds an empty list.
    if (m_heldSoFar == m_holdRefusals)
        release();
    else if (m_heldSoFar == 1)
        QTimer::singleShot(1500, this, release); // not all came: answer those that did
    return true;
}

// The request that reaches the count is itself still carried: with 2, the second accepted request
// locks the proxy and the third is refused. 0 and 1 both lock after the first, a negative count
// never does.
void LocalProxy::lockAfter(int carried, int holdRefusals, bool dropTunnels)
{
    m_lockAfter = carried;
    m_lockDrops = dropTunnels;
    m_holdRefusals = holdRefusals;
    m_heldSoFar = 0;
    m_held.clear();
    m_locked = false;
    m_carriedRight = 0;
}

QByteArray LocalProxy::padding() const
{
    QByteArray fields;
    // Each field has its own number and line end, so the block can stand between other header
    // lines: "x-proxy-note-0: padding", then "x-proxy-note-1: padding".
    for (int i = 0; i < m_padding; ++i)
        fields += "x-proxy-note-" + QByteArray::number(i) + ": padding\r\n";
    return fields;
}

// Every connection goes and no nonce given before is good any more.
void LocalProxy::restart()
{
    m_nonces.clear();
    // A copy, because close() takes each link out of m_links while the loop runs.
    const QList<Link *> links = m_links;
    for (Link *link : links)
        close(link);
}

// When bound, a Digest answer counts only on the connection that was given its nonce; otherwise
// any nonce given since the last restart() will do.
void LocalProxy::bindNonces(bool bind)
{
    m_bindNonces = bind;
}

void LocalProxy::requireCredentials(const QString &user, const QString &password, Scheme scheme)
{
    m_scheme = scheme;
    m_user = user.toUtf8();
    m_password = password.toUtf8();
    // Also the mark that credentials are wanted at all, whatever the scheme; Digest and SOCKS5
    // compare with the separate user and password. "ann" and "pw" give "Basic YW5uOnB3".
    m_authorization = "Basic " + (user + ':' + password).toUtf8().toBase64();
}

bool LocalProxy::authorized(const ProxiedRequest &request, const Link *link) const
{
    // Comes before the lock, so a proxy that asks for no credentials cannot be locked.
    if (m_authorization.isEmpty())
        return true;
    // Once locked, even the right credentials are refused.
    if (m_locked)
        return false;
    for (const auto &[name, value] : request.headers) {
        if (name != "proxy-authorization")
            continue;
        // The first such header decides; a second one is not looked at.
        return m_scheme == Scheme::basic ? value == m_authorization : digestAuthorized(request, value, link);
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
    // Another scheme gives an empty table, so a lookup of its nonce finds nothing.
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
            // The search for the comma starts behind the closing quote: in username="a,b",
            // nc=00000001 the name stays a,b and the next round begins at nc. An unclosed quote
            // takes the rest of the text.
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

bool LocalProxy::digestAuthorized(const ProxiedRequest &request, const QByteArray &value, const Link *link) const
{
    const QHash<QByteArray, QByteArray> given = digestParameters(value);
    const QByteArray nonce = given.value("nonce");
    // The uri must equal the request's target as sent, which is host:port for a CONNECT. A nonce
    // stays good for further requests until restart().
    if (given.value("username") != m_user || given.value("realm") != kRealm
        || !(m_bindNonces ? link->nonces : m_nonces).contains(nonce) || given.value("uri") != request.target)
        return false;
    const QByteArray secret = md5Hex(m_user + ':' + kRealm + ':' + m_password);
    const QByteArray asked = md5Hex(request.method + ':' + given.value("uri"));
    const QByteArray qop = given.value("qop");
    // With qop "auth" the client's counter and its own nonce go into the hash; without qop the
    // older, shorter form is accepted.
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
        // A fresh nonce for every challenge, kept in both lists so that authorized() can check it
        // with or without bindNonces().
        m_nonces.append(QByteArray::number(QRandomGenerator::global()->generate64(), 16));
        link->nonces.append(m_nonces.last());
        offer = QByteArray("Digest realm=\"") + kRealm + "\", nonce=\"" + m_nonces.last()
                + "\", qop=\"auth\", algorithm=MD5";
    }
    const bool closes = !tunnel || m_closeAfterChallenge;
    // The old way: HTTP/1.0 without a connection field, the page ended by
    // the close, or no page at all.
    const QByteArray body = m_zeroLengthChallenge ? QByteArray() : page;
    // Three cases: normally the page's length of 53, with zeroLength a length of 0, and with
    // closeAfterChallenge alone no length, as the close ends the page.
    const QByteArray length = m_closeAfterChallenge && !m_zeroLengthChallenge
                                  ? QByteArray()
                                  : "content-length: " + QByteArray::number(body.size()) + "\r\n";
    link->client->write((m_closeAfterChallenge ? "HTTP/1.0" : "HTTP/1.1")
                        + QByteArray(" 407 Proxy Authentication Required\r\nproxy-authenticate: ") + offer
                        + "\r\ncontent-type: text/html\r\n" + length + padding()
                        + (closes && !m_closeAfterChallenge ? "connection: close\r\n" : "") + "\r\n" + body);
    if (closes) {
        // Qt sends what is still queued before it closes, so the challenge goes out whole.
        link->client->disconnectFromHost();
        return;
    }
    // Bytes already taken into link->head raise no further readyRead, so a head that waits there
    // must be read now.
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
    m_connectionsOpened = 0;
    // The stored indexes would otherwise point past the emptied list or at requests recorded
    // later.
    for (Link *link : std::as_const(m_links))
        link->record = -1;
}

void LocalProxy::onNewConnection()
{
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        ++m_connectionsOpened;
        // A connection over the limit is still counted as opened, then aborted before any handler
        // is connected to it.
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
        // With a bounded buffer Qt stops reading when it is full, and TCP slows the sender instead
        // of memory growing here.
        client->setReadBufferSize(kBuffer);
        connect(link->idle, &QTimer::timeout, this, [this, link] { close(link); });
        connect(client, &QTcpSocket::readyRead, this, [this, link] {
            link->idle->start();
            // While the origin is still being connected neither branch applies: the bytes stay in
            // the socket until the connected handler pumps them.
            if (link->piping)
                pump(link->client, link->upstream);
            else if (!link->upstream)
                readHead(link);
        });
        // Room in the client's queue again, so more of the origin's bytes can be taken.
        connect(client, &QTcpSocket::bytesWritten, this, [this, link] {
            if (link->piping)
                pumpDown(link);
        });
        connect(client, &QTcpSocket::disconnected, this, [this, link] {
            if (link->piping && link->upstream->state() == QAbstractSocket::ConnectedState) {
                // Everything left is passed on regardless of kBuffer, since this socket will
                // signal no more.
                link->upstream->write(link->client->readAll());
                link->upstream->disconnectFromHost(); // sends what is queued first
                // With nothing queued the origin's socket may end inside the call above, and its
                // own handler then closes the link. Otherwise that handler does so once the last
                // bytes are out.
                if (link->closed || link->upstream->state() != QAbstractSocket::UnconnectedState)
                    return;
            }
            close(link);
        });
        link->idle->start();
        // Bytes may have arrived before readyRead was connected, and they would not be announced
        // again.
        readHead(link);
    }
}

void LocalProxy::readHead(Link *link)
{
    QTcpSocket *client = link->client;
    if (link->hung) {
        // Read and thrown away, so a client that goes on sending is not slowed; it just gets no
        // answer.
        client->readAll();
        return;
    }
    // The SOCKS5 version byte cannot begin an HTTP method. peek() leaves it in place for
    // readSocks(), and the flag keeps later reads on that path.
    if (link->socks || (link->head.isEmpty() && client->peek(1) == "\x05")) {
        link->socks = true;
        readSocks(link);
        return;
    }
    // One byte more than the limit may be read, so that a head still incomplete at 65537 bytes
    // shows as too long.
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
        // The last colon separates the port: "a.test:443" gives a.test and 443. A missing,
        // unreadable or too large port becomes 0 and is answered with 400 below.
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
            // The proxy- fields, credentials among them, are meant for this hop only and must not
            // reach the origin.
            for (const auto &[name, value] : std::as_const(request.headers))
                if (!name.startsWith("proxy-") && name != "connection")
                    forwardHead += name + ": " + value + "\r\n";
            forwardHead += "connection: close\r\n\r\n";
        }
    }
    // What is left is a body or early tunnel bytes; openUpstream() sends it on once connected.
    link->head.remove(0, end + 4);
    if (request.port == 0 || request.host.isEmpty() || requestLine.size() < 3) {
        client->write("HTTP/1.1 400 Bad Request\r\ncontent-length: 0\r\nconnection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    // The size before the append is the index of the entry about to be added.
    link->record = int(m_requests.size());
    request.challenged = !authorized(request, link);
    // Says only that the nonce came from this connection, not that the credentials are right.
    // Basic credentials have no nonce and leave it false.
    for (const auto &[name, value] : std::as_const(request.headers))
        if (name == "proxy-authorization")
            request.answersHere = link->nonces.contains(digestParameters(value).value("nonce"));
    m_requests.append(request);
    emit requestCarried(request);
    // Comes before the count for the lock, so a request struck by a fault does not count as
    // accepted.
    if (faulted(link, request))
        return;
    if (!request.challenged && !m_authorization.isEmpty())
        countAccepted();
    if (request.challenged) {
        link->record = -1;
        if (holdRefusal(link, request, [this, link, tunnel] { challenge(link, tunnel); }))
            return;
        challenge(link, tunnel);
        return;
    }
    openUpstream(link, tunnel, forwardHead, request.port);
}

// A request let through with the credentials asked for: the lock may come.
void LocalProxy::countAccepted()
{
    if (m_lockAfter < 0 || ++m_carriedRight < m_lockAfter || m_locked)
        return;
    m_locked = true;
    // Left to the next turn of the event loop, because the caller still has to open the origin's
    // connection for this link, which restart() closes with the others.
    if (m_lockDrops)
        QTimer::singleShot(0, this, [this] { restart(); });
}

bool LocalProxy::faulted(Link *link, const ProxiedRequest &request)
{
    const bool carries = std::any_of(request.headers.begin(), request.headers.end(),
                                     [](const auto &header) { return header.first == "proxy-authorization"; });
    if (m_faults <= 0 || (!carries && !m_faultEveryRequest))
        return false;
    --m_faults;
    if (link->record >= 0 && link->record < m_requests.size())
        m_requests[link->record].challenged = false; // no answer came
    link->record = -1;
    if (m_fault == Fault::restart)
        restart();
    else if (m_fault == Fault::drop)
        close(link);
    else
        link->hung = true;
    // Tells the caller to stop at once: the link may be closed already, though its memory lasts
    // until control is back in the event loop.
    return true;
}

// SOCKS5 (RFC 1928, 1929): the greeting, user and password when asked for,
// then the request; its answer comes once the origin is connected.
void LocalProxy::readSocks(Link *link)
{
    QTcpSocket *client = link->client;
    QByteArray &in = link->head;
    in += client->read(kMaxHeadBytes + 1 - in.size());
    const bool asks = !m_authorization.isEmpty();
    // Records the refusal without host or port, as the client has not named its target yet at
    // these stages.
    const auto refuse = [this, link, client](const QByteArray &answer, bool carried) {
        ProxiedRequest request;
        request.method = "SOCKS5";
        request.challenged = true;
        if (carried)
            request.headers.append({"proxy-authorization", "Socks5 " + link->socksCredentials});
        m_requests.append(request);
        emit requestCarried(request);
        const auto answerIt = [client, answer] {
            client->write(answer);
            client->disconnectFromHost();
        };
        if (!holdRefusal(link, request, answerIt))
            answerIt();
    };
    // One read may hold several stages, so the loop goes on until a message is incomplete. Nothing
    // is taken off the input before its message is whole.
    for (;;) {
        if (link->socksStage == 0) {
            // Version, number of methods, then the methods: 05 02 00 02 is complete at four bytes
            // and offers both no login (0) and user and password (2).
            if (in.size() < 2 || in.size() < 2 + uchar(in[1]))
                return;
            const QByteArray methods = in.mid(2, uchar(in[1]));
            in.remove(0, 2 + methods.size());
            const char wanted = asks ? 2 : 0;
            if (!methods.contains(wanted))
                return refuse(QByteArray("\x05\xff", 2), false);
            client->write(QByteArray("\x05") + wanted);
            link->socksStage = asks ? 1 : 2;
        } else if (link->socksStage == 1) {
            // Version, user length, user, password length, password. For "ann" and "pw" the second
            // length sits at index 5, the password starts at 6 and the message has 8 bytes.
            const int userLength = in.size() >= 2 ? uchar(in[1]) : -1;
            if (userLength < 0 || in.size() < 3 + userLength || in.size() < 3 + userLength + uchar(in[2 + userLength]))
                return;
            const int passwordLength = uchar(in[2 + userLength]);
            const QByteArray user = in.mid(2, userLength);
            const QByteArray password = in.mid(3 + userLength, passwordLength);
            in.remove(0, 3 + userLength + passwordLength);
            link->socksCredentials = user + ':' + password;
            // The lock is checked here as well, since SOCKS5 logins do not pass through
            // authorized().
            if (m_locked || user != m_user || password != m_password)
                return refuse(QByteArray("\x01\x01", 2), true);
            // The size is given because the zero byte would otherwise end the text.
            client->write(QByteArray("\x01\x00", 2));
            link->socksStage = 2;
        } else if (link->socksStage == 2) {
            if (in.size() < 5)
                return;
            const char type = in[3];
            // 4 bytes for IPv4, 16 for IPv6, else a length byte and a name. The name "a.test"
            // makes 7, so the port is at indexes 11 and 12 and the request has 13 bytes.
            const int addressLength = type == 1 ? 4 : type == 4 ? 16 : 1 + uchar(in[4]);
            if (in.size() < 4 + addressLength + 2)
                return;
            ProxiedRequest request;
            request.method = "SOCKS5";
            request.host = type == 3 ? in.mid(5, addressLength - 1).toLower() : QByteArray("127.0.0.1");
            // High byte first: 01 BB is 443.
            request.port = quint16((uchar(in[4 + addressLength]) << 8) | uchar(in[5 + addressLength]));
            request.target = request.host + ':' + QByteArray::number(request.port);
            if (asks)
                request.headers.append({"proxy-authorization", "Socks5 " + link->socksCredentials});
            in.remove(0, 4 + addressLength + 2);
            link->socksStage = 3;
            link->record = int(m_requests.size());
            m_requests.append(request);
            emit requestCarried(request);
            if (faulted(link, request))
                return;
            if (asks)
                countAccepted();
            openUpstream(link, true, {}, request.port);
            return;
        } else {
            return;
        }
    }
}

void LocalProxy::openUpstream(Link *link, bool tunnel, const QByteArray &forwardHead, quint16 port)
{
    auto *upstream = new QTcpSocket;
    link->upstream = upstream;
    upstream->setReadBufferSize(kBuffer);
    connect(upstream, &QTcpSocket::connected, this, [this, link, tunnel, forwardHead] {
        // The record is -1 when the list was cleared while the connection was being made.
        if (link->record >= 0)
            m_requests[link->record].reachedOrigin = true;
        link->piping = true;
        // The hold counts from the moment the origin is connected, not from its first byte.
        link->held = QDeadlineTimer(m_originDelay);
        if (link->socks)
            link->client->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        else if (tunnel)
            link->client->write("HTTP/1.1 200 Connection established\r\n" + padding() + "\r\n");
        else
            link->upstream->write(forwardHead);
        // Must follow the forwarded head, as these bytes are the start of its body. The pump after
        // it fetches what waited in the client's socket during the connect.
        link->upstream->write(std::exchange(link->head, {}));
        pump(link->client, link->upstream);
    });
    connect(upstream, &QTcpSocket::errorOccurred, this, [this, link](QAbstractSocket::SocketError) {
        if (link->piping)
            return; // a close; `disconnected` follows
        // The origin could not be reached: 502 for HTTP, reply code 5 (connection refused) for
        // SOCKS5. The client's own disconnect then closes the link.
        link->client->write(link->socks ? QByteArray("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10)
                                        : QByteArray("HTTP/1.1 502 Bad Gateway\r\ncontent-length: 0\r\n"
                                                     "connection: close\r\n\r\n"));
        link->client->disconnectFromHost();
    });
    connect(upstream, &QTcpSocket::readyRead, this, [this, link] {
        link->idle->start();
        pumpDown(link);
    });
    connect(upstream, &QTcpSocket::bytesWritten, this, [this, link] { pump(link->client, link->upstream); });
    connect(upstream, &QTcpSocket::disconnected, this, [this, link] {
        if (link->client->state() == QAbstractSocket::ConnectedState) {
            // The origin's last bytes go to the client before the close, the mirror of the
            // client's disconnect handler.
            link->client->write(link->upstream->readAll());
            link->client->disconnectFromHost();
            if (link->closed || link->client->state() != QAbstractSocket::UnconnectedState)
                return;
        }
        close(link);
    });
    // The host a client names is only recorded; the port alone picks the origin, so invented host
    // names reach a local test server.
    upstream->connectToHost(QHostAddress::LocalHost, port);
}

void LocalProxy::delayOriginBytes(int ms)
{
    // Applies to links whose origin connects after this call; 0 means no hold.
    m_originDelay = ms;
}

// The origin's bytes to the client, once the tunnel's hold is over.
void LocalProxy::pumpDown(Link *link)
{
    if (!link->held.hasExpired()) {
        // The link may be deleted before the timer fires, so its pointer is looked up in m_links
        // before it is used.
        QTimer::singleShot(link->held.remainingTime(), this, [this, link] {
            if (m_links.contains(link))
                pumpDown(link);
        });
        return;
    }
    pump(link->upstream, link->client);
}

void LocalProxy::pump(QTcpSocket *from, QTcpSocket *to)
{
    if (!from || !to || to->state() != QAbstractSocket::ConnectedState)
        return;
    // The queue is checked before each block, so it can pass the limit by less than one: 255 KiB
    // queued still takes 64 more, then reading waits for bytesWritten.
    while (from->bytesAvailable() > 0 && to->bytesToWrite() < kBuffer)
        to->write(from->read(64 * 1024));
}

void LocalProxy::dropSockets(Link *link)
{
    for (QTcpSocket *socket : {link->client, link->upstream}) {
        if (!socket)
            continue;
        // Disconnected first, because abort() would otherwise run the handlers that close the
        // link.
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
    // The handlers are cut off here, so aborting the sockets does not lead back into this method.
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
