#pragma once
// How a file transfer reaches its server: the certificates it trusts and the
// proxy it goes through, taken from where the JSON client takes them.

#include "core/utils/shared_run.h"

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

// Whether a transfer may go through the proxy of its origin now. Proxy
// credentials are tried by one transfer of a run first while the others
// wait (probe, wait): refused ones then reach the proxy once, not once per
// worker and attempt, as an office that counts failures may lock the
// account. Refused ones are never sent again in the run (refused).
enum class ProxyTurn { go, probe, wait, refused };
// What a transfer learnt of them: the proxy let it through, said no, or
// neither (it failed before; the next transfer tries).
enum class ProxyVerdict { accepted, refused, unknown };

// What the transfers of one run share, taken once rather than for each of
// thousands of files: the trusted certificates (of the default
// configuration, as every file request has), each origin's proxy and how
// its credentials fared. The run's transfers must use proxy sources of the
// same settings. Thread-safe.
class RunSettings {
public:
    std::shared_ptr<const TrustedCertificates> trusted();
    ProxyChoice proxy(const QNetworkAccessManager *network, const QUrl &url);
    ProxyTurn proxyTurn(const QNetworkAccessManager *network, const QUrl &url);
    void settleProxy(const QUrl &url, ProxyVerdict verdict);
    // Emitted, from whichever thread settled, when a probe is over: waiters
    // connect queued and ask their turn again.
    RunNotifier &proxySettled() { return m_proxySettled; }

private:
    enum class Credentials { none, untried, probing, accepted, refused };
    struct OriginProxy {
        ProxyChoice choice;
        Credentials credentials = Credentials::none;
    };
    OriginProxy &originProxy(const QNetworkAccessManager *network, const QUrl &url, std::unique_lock<std::mutex> &lock);

    std::mutex m_mutex;
    std::shared_ptr<const TrustedCertificates> m_trusted;
    QHash<QString, OriginProxy> m_proxies; // by scheme, host and port
    RunNotifier m_proxySettled;
};

// The text for a certificate curl refused: its verification result, or a
// name the certificate is not issued for. Empty when neither says more.
QString certificateText(long verifyResult, bool nameMismatch, const QString &host);

} // namespace velmoro::curl_connection
