#include "core/install/runtime_manifest_api.h"

#include "core/backend/backend_config.h"
#include "core/install/runtime_manifest_exception.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>

#include <QCoro/QCoroNetworkReply>

#include <memory>
#include <stdexcept>

namespace velmoro {

using Json = nlohmann::ordered_json;

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

QString decodeUtf8Strict(const QByteArray &body, const QString &path)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(body);
    if (decoder.hasError())
        throw std::runtime_error(("Runtime backend returned a body that is not UTF-8 for " + path).toStdString());
    return text;
}

} // namespace

QUrl RuntimeManifestApi::defaultBaseUri()
{
    return LauncherBackendConfig::launcherBackendUri();
}

RuntimeManifestApi::RuntimeManifestApi(QUrl baseUri, std::chrono::milliseconds timeout)
    : m_baseUri(std::move(baseUri))
    , m_timeout(timeout)
{
    m_httpClient.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QCoro::Task<Json> RuntimeManifestApi::getJson(QString path)
{
    QUrl address = m_baseUri;
    address.setPath(joinUrlPath(m_baseUri.path(), path));
    const QString requestPath = address.path();
    if (!isAllowedTransferUrl(address))
        throw RuntimeManifestException(QStringLiteral("Runtime backend address is not allowed: ")
                                           + address.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo),
                                       false);
    QNetworkRequest request(address);
    request.setRawHeader("accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kLauncherUserAgent));
    request.setTransferTimeout(int(m_timeout.count()));
    request.setMaximumRedirectsAllowed(5);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_httpClient.get(request));
    co_await qCoro(reply.get()).waitForFinished(m_timeout * 3);
    if (!reply->isFinished()) {
        reply->abort();
        throw RuntimeManifestException(QStringLiteral("Runtime backend request %1 timed out.").arg(requestPath), false);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0 || isTransportError(reply->error()))
        throw RuntimeManifestException(reply->errorString(), false);
    const QByteArray body = reply->readAll();
    if (status < 200 || status > 299)
        throw RuntimeManifestException(httpFailureMessage(requestPath, status, body), isRetryableStatus(status));
    const QString text = decodeUtf8Strict(body, requestPath);
    Json json;
    try {
        json = Json::parse(text.toStdString());
    } catch (const Json::parse_error &error) {
        throw RuntimeManifestException(QStringLiteral("Runtime backend returned invalid JSON for %1: %2")
                                           .arg(requestPath, QString::fromUtf8(error.what())),
                                       false);
    }
    if (!json.is_object())
        throw RuntimeManifestException(
            QStringLiteral("Runtime backend returned an invalid response for %1.").arg(requestPath), false);
    co_return json;
}

QCoro::Task<GameClientManifest> RuntimeManifestApi::fetchGameManifest()
{
    const Json current = co_await getJson(QStringLiteral("/v1/game/current"));
    const auto it = current.find("current_version");
    const QString version = (it == current.end() || it->is_null()) ? QString() : jsonValueText(*it).trimmed();
    if (version.isEmpty())
        throw RuntimeManifestException(QStringLiteral("The runtime backend has no current game version configured."),
                                       false);
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (!allowed.match(version).hasMatch())
        throw RuntimeManifestException(
            QStringLiteral("The runtime backend returned an invalid game version: ") + version, false);
    const Json root = co_await getJson(QStringLiteral("/v1/manifest/game/") + version);
    GameClientManifest manifest = parseGameClientManifest(root, m_baseUri);
    if (manifest.version() != version)
        throw RuntimeManifestException(QStringLiteral("Game manifest version mismatch: expected %1, received %2.")
                                           .arg(version, manifest.version()),
                                       false);
    co_return manifest;
}

QCoro::Task<JavaRuntimeManifest> RuntimeManifestApi::fetchJava17Manifest(RuntimePlatform platform)
{
    const Json root =
        co_await getJson(QStringLiteral("/v1/manifest/runtime/java17/%1/%2").arg(platform.os, platform.arch));
    co_return parseJavaRuntimeManifest(root, m_baseUri, platform);
}

QCoro::Task<> RuntimeManifestApi::downloadFile(QUrl uri, QString target, ByteProgress progress,
                                               DownloadCancelTokenPtr token, ExpectedFile expected)
{
    DownloadTimings timings;
    timings.idleLimit = m_timeout;
    co_await velmoro::downloadFile(m_httpClient, std::move(uri), std::move(target), std::move(progress),
                                   std::move(token), std::move(expected), timings);
}

} // namespace velmoro
