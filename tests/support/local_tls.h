#pragma once
// The tests' own TLS identity: one self-signed certificate (valid until 2126)
// for 127.0.0.1, localhost and origin.velmoro.invalid, a name that never
// resolves, so a request for it can only arrive through a proxy. Clients
// trust it through the default TLS configuration, as a player's machine
// trusts its system store.

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>

namespace velmoro::testing {

inline constexpr const char *kProxiedOriginHost = "origin.velmoro.invalid";

inline QSslCertificate localCertificate()
{
    static const QByteArray pem = "-----BEGIN CERTIFICATE-----\n"
                                  "MIIByDCCAW+gAwIBAgIUGQvICwfyolFPTXbIOASsVBK41OIwCgYIKoZIzj0EAwIw\n"
                                  "HjEcMBoGA1UEAwwTdmVsbW9yby10ZXN0LW9yaWdpbjAgFw0yNjEyMTYxNjMxMDBa\n"
                                  "GA8yMTI2MTEyMjE2MzEwMFowHjEcMBoGA1UEAwwTdmVsbW9yby10ZXN0LW9yaWdp\n"
                                  "bjBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABLe3p83Kx+CU74ONDqlvb1Spra/H\n"
                                  "yEIs5w9kHJUkQ3wxwnF0UB8BMpyKiHcT/Du2X2LvyN53eqHIQ/PTBzbfuomjgYgw\n"
                                  "gYUwHQYDVR0OBBYEFCKbkZxcD5FTQZ0GE3XpOErFZyOvMB8GA1UdIwQYMBaAFCKb\n"
                                  "kZxcD5FTQZ0GE3XpOErFZyOvMDIGA1UdEQQrMCmHBH8AAAGCCWxvY2FsaG9zdIIW\n"
                                  "b3JpZ2luLnZlbG1vcm8uaW52YWxpZDAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49\n"
                                  "BAMCA0cAMEQCIDiLElw4fFUcgs4hasjBIlyj9/RLACUVfefJeD79bbcyAiANajOi\n"
                                  "dIOCQK+qiUL9DTd0rxBlK1UTN754VR3O2vmzJw==\n"
                                  "-----END CERTIFICATE-----\n";
    return QSslCertificate(pem);
}

inline QSslKey localCertificateKey()
{
    static const QByteArray pem = "-----BEGIN PRIVATE KEY-----\n"
                                  "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg26B59mueZwuM9pJj\n"
                                  "sC4cT8+rlgxwl+REcrsI2ARuKyyhRANCAAS3t6fNysfglO+DjQ6pb29Uqa2vx8hC\n"
                                  "LOcPZByVJEN8McJxdFAfATKcioh3E/w7tl9i78jed3qhyEPz0wc237qJ\n"
                                  "-----END PRIVATE KEY-----\n";
    return QSslKey(pem, QSsl::Ec);
}

// While it lives, the default TLS configuration also trusts `authority`
// (localCertificate() unless told), as a deployment's own CA is trusted.
class TrustLocalCertificate {
public:
    explicit TrustLocalCertificate(const QSslCertificate &authority = localCertificate())
        : m_before(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration withOurs = m_before;
        withOurs.addCaCertificate(authority);
        QSslConfiguration::setDefaultConfiguration(withOurs);
    }
    ~TrustLocalCertificate() { QSslConfiguration::setDefaultConfiguration(m_before); }
    TrustLocalCertificate(const TrustLocalCertificate &) = delete;
    TrustLocalCertificate &operator=(const TrustLocalCertificate &) = delete;

private:
    QSslConfiguration m_before;
};

// Listens on 127.0.0.1 as `certificate` and answers every request head with
// a five-byte "hello"; `served` counts the answers.
inline bool listenWithHello(QSslServer &server, const QSslCertificate &certificate, const QSslKey &key, int &served)
{
    QSslConfiguration own = QSslConfiguration::defaultConfiguration();
    own.setLocalCertificate(certificate);
    own.setPrivateKey(key);
    server.setSslConfiguration(own);
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server, &served] {
        while (QTcpSocket *socket = server.nextPendingConnection())
            QObject::connect(socket, &QIODevice::readyRead, socket, [socket, &served] {
                if (!socket->readAll().endsWith("\r\n\r\n"))
                    return;
                ++served;
                socket->write("HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello");
            });
    });
    return server.listen(QHostAddress::LocalHost);
}

} // namespace velmoro::testing
