#include "core/update/launcher_update_api.h"

#include "core/backend/backend_config.h"
#include "core/net/json_request.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>

namespace velmoro {

namespace {

[[noreturn]] void badStatus(int status)
{
    throw LauncherUpdateException(QStringLiteral("Launcher update backend returned HTTP %1.").arg(status));
}

// Follows a redirect only to an address the first request could have used.
void guardRedirects(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        const QUrl next = reply->url().resolved(target);
        try {
            launcher_update::ensureAllowedUri(next);
            emit reply->redirectAllowed();
        } catch (const LauncherUpdateException &) {
            reply->abort();
        }
    });
}

// Streams the body of one reply into a file; remembers the first failure.
struct PackageSink {
    QFile file;
    int status = 0;
    bool timedOut = false;
    std::optional<QString> failure;
    std::function<void(qint64)> progress;

    void onData(QNetworkReply *reply)
    {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || failure)
            return;
        if (file.write(chunk) != chunk.size()) {
            failure = QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString());
            reply->abort();
            return;
        }
        if (progress)
            progress(chunk.size());
    }
};

} // namespace

LauncherUpdateApi::LauncherUpdateApi(QUrl baseUri, std::chrono::milliseconds timeout)
    : m_baseUri(std::move(baseUri))
    , m_timeout(timeout)
    , m_http(std::make_unique<JsonRequestClient>(m_baseUri, timeout))
{}

LauncherUpdateApi::~LauncherUpdateApi() = default;

QUrl LauncherUpdateApi::defaultBaseUri()
{
    return LauncherBackendConfig::launcherBackendUri();
}

QCoro::Task<LauncherUpdateInfo> LauncherUpdateApi::fetchCurrent(RuntimePlatform platform, QString launcherVersion)
{
    launcher_update::ensureAllowedUri(m_baseUri);
    const QString endpoint =
        QString::fromLatin1("/v1/launcher/current/") + platform.os + QLatin1Char('/') + platform.arch;
    QueryItems query;
    query.append({QString::fromLatin1("version"), launcherVersion});
    HttpReply reply;
    try {
        reply = co_await m_http->get(endpoint, query);
    } catch (const TransportError &error) {
        throw LauncherUpdateException(error.message());
    }
    if (reply.status < 200 || reply.status > 299)
        badStatus(reply.status);
    // A body that is not JSON fails with the parser's own error.
    const auto json = nlohmann::ordered_json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
    if (!json.is_object())
        throw LauncherUpdateException(QStringLiteral("Launcher update backend returned an invalid response."));
    co_return LauncherUpdateInfo::fromJson(json, m_baseUri);
}

QCoro::Task<> LauncherUpdateApi::downloadFile(QUrl uri, QString workingFile, ByteProgress progress)
{
    launcher_update::ensureAllowedUri(uri);
    auto sink = std::make_shared<PackageSink>();
    sink->progress = std::move(progress);
    sink->file.setFileName(workingFile);
    if (!sink->file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw LauncherUpdateException(
            QStringLiteral("Could not write %1: %2").arg(workingFile, sink->file.errorString()));

    QNetworkRequest request(uri);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    std::unique_ptr<QNetworkReply> reply(m_http->network().get(request));
    QNetworkReply *raw = reply.get();
    guardRedirects(raw);

    // Opening and the answer share one limit; the body may take its time.
    QTimer answerLimit;
    answerLimit.setSingleShot(true);
    QObject::connect(&answerLimit, &QTimer::timeout, raw, [sink, raw] {
        sink->timedOut = true;
        raw->abort();
    });
    answerLimit.start(m_timeout);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [sink, raw, &answerLimit] {
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0 || (status >= 300 && status < 400))
            return; // a redirect on its way
        answerLimit.stop();
        sink->status = status;
        if (status < 200 || status > 299)
            raw->abort(); // the body of a refusal is not read
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [sink, raw] {
        if (sink->status >= 200 && sink->status <= 299)
            sink->onData(raw);
    });

    if (!raw->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);
    answerLimit.stop();
    if (sink->status >= 200 && sink->status <= 299)
        sink->onData(raw);
    sink->file.close();

    if (sink->failure)
        throw LauncherUpdateException(*sink->failure);
    if (sink->timedOut)
        throw LauncherUpdateException(QStringLiteral("Launcher update download timed out."));
    if (sink->status != 0 && (sink->status < 200 || sink->status > 299))
        badStatus(sink->status);
    if (raw->error() != QNetworkReply::NoError || sink->status == 0)
        throw LauncherUpdateException(QStringLiteral("Launcher update download failed: ")
                                      + raw->errorString().section(QLatin1Char('?'), 0, 0));
}

} // namespace velmoro
