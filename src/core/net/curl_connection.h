#pragma once
// How a file transfer reaches its server: the certificates it trusts and the
// proxy it goes through, taken from where the JSON client takes them.

#include <QByteArray>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QSslConfiguration;
class QUrl;

namespace velmoro::curl_connection {

// The trusted certificates: the system's and those of the request's
// configuration (a test's or a private deployment's own CA). The system's
// come from their folder where there is one; the others, or all of them
// elsewhere, as one PEM text, made once per set: thousands of files share
// it. curl reads that text from a private temporary file where it can: a
// path is cheap to compare when a connection is reused, where a blob is
// copied for every request.
struct TrustedCertificates {
    QByteArray folder; // the system's, or empty
    QByteArray pem;
    QByteArray file; // empty: hand curl the PEM itself
};

std::shared_ptr<const TrustedCertificates> trustedCertificates(const QSslConfiguration &configuration);

struct ProxyChoice {
    QByteArray address; // empty: straight to the server
    QByteArray user;
    QByteArray password;
};

// The proxy the JSON client would take for `url`: the manager's own setting,
// else the application's (on this system read from http_proxy, https_proxy
// and no_proxy). curl itself never reads the environment.
ProxyChoice proxyFor(QNetworkAccessManager &network, const QUrl &url);

// The text for a certificate curl refused: its verification result, or a
// name the certificate is not issued for. Empty when neither says more.
QString certificateText(long verifyResult, bool nameMismatch, const QString &host);

} // namespace velmoro::curl_connection
