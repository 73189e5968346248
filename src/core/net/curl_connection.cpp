/*
 * Answers two questions for each curl transfer: which certificates to accept, and which proxy to
 * go through. RunSettings is the entry point and remembers both answers under its own mutex, the
 * certificates once and the proxy once per origin. It gets them from trustedCertificates(), which
 * also keeps the last set built for the whole process, and from proxyFor(), which keeps nothing. A
 * transfer turns to pemFile() when curl can't take the PEM text from memory, and to
 * certificateText() after a failed verification.
 */
#include "core/net/curl_connection.h"

#include "platform/curl_functions.h"
#include "platform/openssl_functions.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QUrl>

#include <mutex>
#include <vector>

namespace velmoro::curl_connection {

namespace {

// Verification results of OpenSSL, as curl reports them.
enum X509Result : long {
    x509Ok = 0,
    x509NoIssuer = 2,
    x509NotYetValid = 9,
    x509Expired = 10,
    x509SelfSigned = 18,
    x509SelfSignedInChain = 19,
    x509NoLocalIssuer = 20,
    x509LeafNotVerified = 21,
    x509Revoked = 23,
    x509HostMismatch = 62,
    x509IpMismatch = 64,
};

// The folder of the system's certificates that curl would read by default
// (one file per certificate, found by name): OpenSSL then reads only the
// issuers it needs, as Qt does here. Empty where there is none.
const QByteArray &systemCertificateFolder()
{
    // The lambda runs once per process, and threads arriving meanwhile wait for it. A folder that
    // appears later is therefore not noticed.
    static const QByteArray folder = [] {
        QByteArray found;
        if (CURL *probe = platform::libCurl().curl_easy_init()) {
            char *path = nullptr;
            // The path belongs to the probe handle, so it is copied into `found` before the
            // cleanup below frees it.
            if (platform::libCurl().curl_easy_getinfo(probe, CURLINFO_CAPATH, &path) == CURLE_OK && path
                && QFileInfo(QFile::decodeName(path)).isDir())
                found = path;
            platform::libCurl().curl_easy_cleanup(probe);
        }
        return found;
    }();
    return folder;
}

QByteArray hostAndPort(const QNetworkProxy &proxy)
{
    // An IPv6 address needs brackets, or its colons would run into the port: "::1" with port 3128
    // becomes "[::1]:3128".
    QByteArray host = QUrl::toAce(proxy.hostName());
    if (host.isEmpty())
        host = proxy.hostName().toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    return host + ':' + QByteArray::number(proxy.port());
}

} // namespace

std::shared_ptr<const TrustedCertificates> trustedCertificates(const QSslConfiguration &configuration)
{
    static std::mutex mutex;
    static QList<QSslCertificate> lastOwn;
    static std::shared_ptr<const TrustedCertificates> last;
    const QList<QSslCertificate> own = configuration.caCertificates();
    // Held while the set is built, so threads asking together for the same certificates share one
    // result. Only the latest set is kept here; earlier ones live on through their holders'
    // pointers.
    const std::lock_guard lock(mutex);
    if (last && own == lastOwn)
        return last;
    auto trusted = std::make_shared<TrustedCertificates>();
    trusted->folder = systemCertificateFolder();
    QList<QSslCertificate> system;
    // With a folder, `system` stays empty and the PEM text holds the configuration's certificates
    // alone.
    if (trusted->folder.isEmpty())
        system = QSslConfiguration::systemCaCertificates();
    QSet<QByteArray> seen;
    for (const QList<QSslCertificate> *list : {&std::as_const(system), &own}) {
        for (const QSslCertificate &certificate : *list) {
            // The DER bytes identify a certificate, so one present in both lists is written once.
            // A null certificate has no bytes and is passed over.
            const QByteArray der = certificate.toDer();
            if (der.isEmpty() || seen.contains(der))
                continue;
            seen.insert(der);
            trusted->pem.append(certificate.toPem());
        }
    }
    lastOwn = own;
    last = std::move(trusted);
    return last;
}

QByteArray pemFile(const QByteArray &pem)
{
    static std::mutex mutex;
    static QHash<QByteArray, QString> files; // by the text they hold
    const std::lock_guard lock(mutex);
    // A reference into the hash: a first failed write leaves the name empty, so the next call
    // tries again.
    QString &name = files[pem];
    if (!name.isEmpty() && QFileInfo::exists(name))
        return QFile::encodeName(name);
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("velmoro-ca-XXXXXX.pem")));
    // The file must outlast this object, since curl opens it by name later.
    file.setAutoRemove(false);
    if (!file.open() || file.write(pem) != pem.size() || !file.flush())
        return {};
    name = file.fileName();
    return QFile::encodeName(name);
}

ProxyChoice proxyFor(const QNetworkAccessManager *network, const QUrl &url)
{
    const QNetworkProxyQuery query(url);
    QList<QNetworkProxy> proxies;
    if (QNetworkProxyFactory *factory = network ? network->proxyFactory() : nullptr)
        proxies = factory->queryProxy(query);
    else if (network && network->proxy().type() != QNetworkProxy::DefaultProxy)
        proxies = {network->proxy()};
    else
        proxies = QNetworkProxyFactory::proxyForQuery(query);
    for (const QNetworkProxy &proxy : std::as_const(proxies)) {
        if (proxy.type() == QNetworkProxy::NoProxy)
            return {};
        if (proxy.hostName().isEmpty())
            continue;
        if (proxy.type() == QNetworkProxy::HttpProxy)
            return {"http://" + hostAndPort(proxy), proxy.user().toUtf8(), proxy.password().toUtf8()};
        // With "socks5h" the proxy resolves the server's name, not this machine.
        if (proxy.type() == QNetworkProxy::Socks5Proxy)
            return {"socks5h://" + hostAndPort(proxy), proxy.user().toUtf8(), proxy.password().toUtf8()};
    }
    return {};
}

std::shared_ptr<const TrustedCertificates> RunSettings::trusted()
{
    const std::lock_guard lock(m_mutex);
    if (!m_trusted) {
        // Reading Qt's configuration sets up Qt's TLS, and with it OpenSSL.
        platform::setUpOpenSsl();
        m_trusted = trustedCertificates(QNetworkRequest().sslConfiguration());
    }
    return m_trusted;
}

namespace {

QString originKey(const QUrl &url)
{
    return url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') + QString::number(url.port(-1));
}

} // namespace

// Asked outside the lock on first use, as a proxy factory may take its time.
ProxyChoice RunSettings::proxy(const QNetworkAccessManager *network, const QUrl &url)
{
    const QString key = originKey(url);
    {
        // This scope must end before proxyFor() runs: the mutex is not recursive and is taken
        // again below.
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_proxies.constFind(key); found != m_proxies.constEnd())
            return found.value();
    }
    const ProxyChoice fresh = proxyFor(network, url);
    const std::lock_guard lock(m_mutex);
    // Another thread may have asked meanwhile: the first answer stays.
    return m_proxies.insert(key, m_proxies.value(key, fresh)).value();
}

QString certificateText(long verifyResult, bool nameMismatch, const QString &host)
{
    // A name mismatch outranks the chain's result: a result of 0 with `nameMismatch` set still
    // gives the "another name" text.
    switch (nameMismatch ? long(x509HostMismatch) : verifyResult) {
    case x509SelfSigned:
        return QStringLiteral("The certificate of %1 is self-signed and not trusted.").arg(host);
    case x509SelfSignedInChain:
    case x509NoIssuer:
    case x509NoLocalIssuer:
    case x509LeafNotVerified:
        return QStringLiteral("The certificate of %1 is not issued by a trusted authority.").arg(host);
    case x509Expired:
        return QStringLiteral("The certificate of %1 has expired.").arg(host);
    case x509NotYetValid:
        return QStringLiteral("The certificate of %1 is not valid yet.").arg(host);
    case x509Revoked:
        return QStringLiteral("The certificate of %1 has been revoked.").arg(host);
    case x509HostMismatch:
    case x509IpMismatch:
        return QStringLiteral("The certificate of %1 is issued for another name.").arg(host);
    // Also reached for x509Ok; the empty text makes failureText() fall back to curl's own detail.
    default:
        return {};
    }
}

} // namespace velmoro::curl_connection
