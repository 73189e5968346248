#pragma once
// How a file transfer reaches its server: the certificates it trusts and the
// proxy it goes through, taken from where the JSON client takes them.

#include "core/net/proxy_credential_wait.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

class QNetworkAccessManager;
class QSslConfiguration;
class QUrl;

namespace velmoro::curl_connection {

// The trusted certificates: the system's and those of the request's
// configuration (a test's or a private deployment's own CA). The system's
// come from their folder where there is one; the others, or all of them
// elsewhere (Windows), as one PEM text, made once per set: thousands of
// files share it. curl gets the text in memory, so no file of ours can be
// taken away from a launcher left running.
struct TrustedCertificates {
    QByteArray folder; // the system's, or empty
    QByteArray pem;
};

std::shared_ptr<const TrustedCertificates> trustedCertificates(const QSslConfiguration &configuration);

// For a libcurl too old to take certificates in memory: a private file
// holding `pem`, written again whenever it is gone.
QByteArray pemFile(const QByteArray &pem);

struct ProxyChoice {
    QByteArray address; // empty: straight to the server
    QByteArray user;
    QByteArray password;
};

// The proxy the JSON client would take for `url`: the manager's own setting,
// else (or with no manager) the application's (on this system read from
// http_proxy, https_proxy and no_proxy). curl itself never reads the
// environment.
ProxyChoice proxyFor(const QNetworkAccessManager *network, const QUrl &url);

class RunSettings {
public:
    std::shared_ptr<const TrustedCertificates> trusted();
    ProxyChoice proxy(const QNetworkAccessManager *network, const QUrl &url);
    ProxyCredentialWait &credentialWait() { return m_credentialWait; }

private:
    std::mutex m_mutex;
    std::shared_ptr<const TrustedCertificates> m_trusted;
    QHash<QString, ProxyChoice> m_proxies; // by scheme, host and port
    ProxyCredentialWait m_credentialWait;
};

// The text for a certificate curl refused: its verification result, or a
// name the certificate is not issued for. Empty when neither says more.
QString certificateText(long verifyResult, bool nameMismatch, const QString &host);

} // namespace velmoro::curl_connection
