#pragma once
// An HTTP proxy on 127.0.0.1 for tests, as a player's network may impose:
// it forwards plain requests in absolute form ("GET http://host:port/path")
// and tunnels "CONNECT host:port" for https, and records each request or
// tunnel it carried. Whatever host is asked for, it connects to 127.0.0.1 at
// the asked port, so a name that resolves nowhere (kProxiedOriginHost)
// reaches a fake on this machine through the proxy only, and nothing ever
// leaves the machine. Bounded: a few connections at once, a small buffer
// each way, a head of at most 64 KiB; a connection idle for 30 s is closed
// and everything stops with the object.
// With requireCredentials() it asks for credentials as a corporate proxy
// does: a request without the right "Proxy-Authorization" gets 407 and a
// "Proxy-Authenticate" challenge, Basic or Digest (MD5, qop "auth", a fresh
// nonce each time), on the same connection for a CONNECT, which stays open
// for the next try; a plain request closes it. It speaks SOCKS5 too (with
// user and password when credentials are required), told apart by the
// first byte. Scripted faults: requests that get no answer or lose their
// connection, a restart (every connection and nonce gone), challenges
// answered "HTTP/1.0 407" and closed, Digest nonces good only on the
// connection that got them, answers padded with fields, an account locked
// once it was let through a few times.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace velmoro::testing {

struct ProxiedRequest {
    QByteArray method;                            // "CONNECT", "GET", ...
    QByteArray target;                            // as sent: "host:port" or "http://host:port/path"
    QByteArray host;                              // the host asked for, lower-cased
    quint16 port = 0;                             // the port asked for
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, in the order received
    bool reachedOrigin = false;                   // the connection to 127.0.0.1:port was made
    bool challenged = false;                      // answered 407 (or SOCKS5 refused): credentials missing or wrong
    bool answersHere = false;                     // Digest credentials made from a nonce this connection was given
};

class LocalProxy : public QObject {
    Q_OBJECT
public:
    explicit LocalProxy(QObject *parent = nullptr);
    ~LocalProxy() override;

    bool start(); // any free port on 127.0.0.1; false when it cannot listen
    quint16 port() const;
    QByteArray address() const; // "http://127.0.0.1:<port>", as http_proxy / https_proxy take it
    // The address with the credentials in it: "http://user:password@127.0.0.1:<port>" (percent-encoded).
    QByteArray address(const QString &user, const QString &password) const;
    // "socks5://[user:password@]127.0.0.1:<port>".
    QByteArray socksAddress(const QString &user = {}, const QString &password = {}) const;

    enum class Scheme { basic, digest };
    // From now on only requests carrying these credentials are carried.
    void requireCredentials(const QString &user, const QString &password, Scheme scheme = Scheme::basic);
    // Carries everything again and drops every scripted fault.
    void reset();

    enum class Fault { hang, drop, restart };
    // The next `times` requests that carry credentials (with `everyRequest`,
    // all requests) get no answer, or lose their connection, once read.
    void inject(Fault fault, int times, bool everyRequest = false);
    // Challenges answer "HTTP/1.0 407" and close the connection; the page
    // ends with the close, or with `zeroLength` is none ("content-length: 0").
    void closeAfterChallenge(bool close, bool zeroLength = false);
    // A Digest nonce is good only on the connection it was given on.
    void bindNonces(bool bind);
    // Every 407 and every tunnel's 200 carry this many more fields.
    void padAnswers(int fields);
    // Once `carried` requests with the right credentials went through, they
    // are refused (a 407, as for a wrong password) and, with `dropTunnels`,
    // every connection closes; else open tunnels go on. The first
    // `holdRefusals` refusals are held until the last of them came (1.5 s at
    // most), then answered at once.
    void lockAfter(int carried, int holdRefusals = 0, bool dropTunnels = true);
    // A tunnel passes nothing from the origin for its first `ms` (a slow TLS handshake).
    void delayOriginBytes(int ms);

    QList<ProxiedRequest> requests() const;
    // Client connections made to it (refused ones too) since the start or the last clearRequests().
    int connectionsOpened() const { return m_connectionsOpened; }
    void clearRequests();

    static constexpr int kMaxConnections = 128;

signals:
    void requestCarried(const velmoro::testing::ProxiedRequest &request);

private:
    struct Link;
    void onNewConnection();
    void readHead(Link *link);
    bool authorized(const ProxiedRequest &request, const Link *link) const;
    bool digestAuthorized(const ProxiedRequest &request, const QByteArray &value, const Link *link) const;
    bool faulted(Link *link, const ProxiedRequest &request);
    void readSocks(Link *link);
    void openUpstream(Link *link, bool tunnel, const QByteArray &forwardHead, quint16 port);
    void challenge(Link *link, bool tunnel);
    void pump(QTcpSocket *from, QTcpSocket *to);
    void pumpDown(Link *link);
    void close(Link *link);
    void dropSockets(Link *link);
    void restart();
    bool holdRefusal(Link *link, const ProxiedRequest &request, std::function<void()> answer);
    void countAccepted();
    QByteArray padding() const;

    QTcpServer *m_server = nullptr;
    QList<Link *> m_links;
    QList<Link *> m_closed; // closed, deleted on the next turn
    QList<ProxiedRequest> m_requests;
    int m_connectionsOpened = 0;
    QByteArray m_authorization; // Basic: the expected "Proxy-Authorization" value; empty: none asked
    Scheme m_scheme = Scheme::basic;
    QByteArray m_user;
    QByteArray m_password;
    QList<QByteArray> m_nonces; // Digest: those challenges gave
    Fault m_fault = Fault::hang;
    int m_faults = 0;
    bool m_faultEveryRequest = false;
    bool m_closeAfterChallenge = false;
    bool m_zeroLengthChallenge = false;
    bool m_bindNonces = false;
    int m_padding = 0;
    int m_lockAfter = -1; // -1: never
    bool m_locked = false;
    bool m_lockDrops = true;
    int m_carriedRight = 0; // requests let through with the credentials asked for
    int m_holdRefusals = 0;
    int m_heldSoFar = 0;
    QList<std::pair<Link *, std::function<void()>>> m_held; // with their answers
    int m_originDelay = 0;
};

} // namespace velmoro::testing
