#include "core/net/file_download.h"

#include "core/install/runtime_manifest.h"
#include "core/install/runtime_manifest_exception.h"
#include "core/net/file_hashing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <QCoro/QCoroSignal>

#include <exception>
#include <memory>

namespace velmoro {

namespace {

constexpr qint64 kChunkBuffer = 256 * 1024;
constexpr qint64 kErrorBodyLimit = 64 * 1024;

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// State of one attempt. Signal handlers only record what happened and queue
// an abort; the coroutine decides after the reply has finished.
struct Attempt {
    QFile part;
    Sha256 hash;
    QByteArray buffer;
    QByteArray errorBody;
    qint64 received = 0;
    int status = 0;
    bool opened = false;
    std::exception_ptr failure;
};

QString withoutQuery(QString text, const QUrl &uri)
{
    // Tokens may travel in the query; keep it out of every error text.
    if (!uri.query().isEmpty())
        text.replace(uri.toString(), uri.toString(QUrl::RemoveQuery));
    return text;
}

void failAttempt(Attempt &attempt, QNetworkReply *reply, std::exception_ptr failure)
{
    if (attempt.failure)
        return;
    attempt.failure = std::move(failure);
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void openPart(Attempt &attempt, QNetworkReply *reply)
{
    attempt.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (attempt.status < 200 || attempt.status > 299 || attempt.opened)
        return;
    attempt.opened = true;
    if (!attempt.part.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        failAttempt(attempt, reply, std::make_exception_ptr(DownloadFileException(attempt.part.errorString())));
}

void takeChunk(Attempt &attempt, QNetworkReply *reply, const ExpectedFile &expected, const ByteProgress &progress)
{
    if (attempt.failure)
        return;
    if (!attempt.opened)
        openPart(attempt, reply);
    if (!attempt.opened) { // an error answer: keep a bounded piece of its body for the message
        const QByteArray piece = reply->read(kErrorBodyLimit - attempt.errorBody.size());
        attempt.errorBody.append(piece);
        reply->readAll();
        return;
    }
    while (!attempt.failure && reply->bytesAvailable() > 0) {
        const qint64 read = reply->read(attempt.buffer.data(), kChunkBuffer);
        if (read <= 0)
            break;
        if (attempt.part.write(attempt.buffer.constData(), read) != read)
            return failAttempt(attempt, reply,
                               std::make_exception_ptr(DownloadFileException(attempt.part.errorString())));
        attempt.hash.update(attempt.buffer.constData(), read);
        attempt.received += read;
        if (expected.size && attempt.received > *expected.size)
            return failAttempt(attempt, reply,
                               std::make_exception_ptr(RuntimeManifestException(
                                   QStringLiteral("Download is larger than expected: received more than %1 bytes.")
                                       .arg(*expected.size),
                                   true)));
        if (progress)
            progress(read);
    }
}

void connectAttempt(QObject &guard, Attempt &attempt, QNetworkReply *reply, QTimer &idle, const ExpectedFile &expected,
                    const ByteProgress &progress, DownloadCancelToken &token)
{
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &guard, [&attempt, reply, &idle] {
        idle.start();
        openPart(attempt, reply);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &guard, [&attempt, reply, &idle, &expected, &progress] {
        idle.start();
        takeChunk(attempt, reply, expected, progress);
    });
    QObject::connect(reply, &QNetworkReply::redirected, &guard, [&attempt, reply](const QUrl &url) {
        if (isAllowedTransferUrl(url))
            emit reply->redirectAllowed();
        else
            failAttempt(attempt, reply,
                        std::make_exception_ptr(RuntimeManifestException(
                            QStringLiteral("Download was redirected to an address that is not allowed."), false)));
    });
    QObject::connect(&idle, &QTimer::timeout, &guard, [&attempt, reply, &idle] {
        failAttempt(
            attempt, reply,
            std::make_exception_ptr(DownloadTransportException(
                QStringLiteral("Download timed out after %1 seconds without data.").arg(idle.interval() / 1000.0))));
    });
    QObject::connect(&token, &DownloadCancelToken::cancelRequested, &guard, [&attempt, reply] {
        failAttempt(attempt, reply, std::make_exception_ptr(DownloadCancelledException()));
    });
}

QNetworkRequest fileRequest(const QUrl &uri)
{
    QNetworkRequest request(uri);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kLauncherUserAgent));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

void finishPart(Attempt &attempt, QNetworkReply *reply, const QString &target, const ExpectedFile &expected)
{
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    attempt.part.close();
    if (declared.isValid() && declared.toLongLong() != attempt.received)
        throw RuntimeManifestException(QStringLiteral("Incomplete download: received %1 of %2 bytes.")
                                           .arg(attempt.received)
                                           .arg(declared.toLongLong()),
                                       true);
    if (expected.size && attempt.received != *expected.size)
        throw RuntimeManifestException(
            QStringLiteral("Incomplete download: received %1 of %2 bytes.").arg(attempt.received).arg(*expected.size),
            true);
    const QString digest = attempt.hash.hexDigest();
    if (expected.sha256 && digest != *expected.sha256)
        throw RuntimeManifestException(QStringLiteral("Checksum mismatch for %1: expected %2, received %3.")
                                           .arg(QFileInfo(target).fileName(), *expected.sha256, digest),
                                       true);
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw DownloadFileException(QStringLiteral("Cannot replace %1.").arg(target));
    if (!attempt.part.rename(target))
        throw DownloadFileException(attempt.part.errorString());
}

void throwForAnswer(Attempt &attempt, QNetworkReply *reply, const QUrl &uri)
{
    if (attempt.failure)
        std::rethrow_exception(attempt.failure);
    if (attempt.status >= 200 && attempt.status <= 299) {
        if (reply->error() == QNetworkReply::NoError)
            return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() != attempt.received)
            throw RuntimeManifestException(QStringLiteral("Incomplete download: received %1 of %2 bytes.")
                                               .arg(attempt.received)
                                               .arg(declared.toLongLong()),
                                           true);
    }
    if (attempt.status > 0 && (attempt.status < 200 || attempt.status > 299)) {
        attempt.errorBody.append(reply->read(kErrorBodyLimit - attempt.errorBody.size()));
        throw RuntimeManifestException(httpFailureMessage(uri.path(), attempt.status, attempt.errorBody),
                                       isRetryableStatus(attempt.status));
    }
    throw DownloadTransportException(withoutQuery(reply->errorString(), uri));
}

QCoro::Task<> attemptDownload(QNetworkAccessManager &network, const QUrl &uri, const QString &target,
                              const QString &partPath, const ByteProgress &progress, DownloadCancelToken &token,
                              const ExpectedFile &expected, std::chrono::milliseconds idleLimit)
{
    token.throwIfCancelled();
    Attempt attempt;
    attempt.part.setFileName(partPath);
    attempt.buffer.resize(kChunkBuffer);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network.get(fileRequest(uri)));
    reply->setReadBufferSize(4 * kChunkBuffer);
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleLimit);
    QObject guard;
    connectAttempt(guard, attempt, reply.get(), idle, expected, progress, token);
    idle.start();
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    idle.stop();
    takeChunk(attempt, reply.get(), expected, progress);
    QObject::disconnect(&guard, nullptr, nullptr, nullptr);
    if (token.cancelled() && !attempt.failure)
        attempt.failure = std::make_exception_ptr(DownloadCancelledException());
    throwForAnswer(attempt, reply.get(), uri);
    finishPart(attempt, reply.get(), target, expected);
}

bool isRetryable(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const RuntimeManifestException &error) {
        return error.retryable();
    } catch (const DownloadTransportException &) {
        return true;
    } catch (const DownloadFileException &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool isRetryableStatus(int status)
{
    return status == 408 || status == 429 || status >= 500;
}

QString httpFailureMessage(const QString &path, int status, const QByteArray &body)
{
    const QString trimmed = QString::fromUtf8(body).trimmed();
    QString detail = trimmed;
    if (!trimmed.isEmpty()) {
        const auto json = nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
        if (json.is_object() && json.contains("detail") && !json["detail"].is_null()) {
            const QString own = jsonValueText(json["detail"]).trimmed();
            if (!own.isEmpty())
                detail = own;
        }
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    detail = detail.replace(blanks, QStringLiteral(" ")).trimmed();
    if (detail.size() > 300)
        detail = detail.left(300) + QStringLiteral("...");
    QString text = QStringLiteral("Runtime backend request %1 returned HTTP %2").arg(path).arg(status);
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}

QCoro::Task<> downloadFile(QNetworkAccessManager &network, QUrl uri, QString target, ByteProgress progress,
                           DownloadCancelTokenPtr token, ExpectedFile expected, DownloadTimings timings)
{
    if (!isAllowedTransferUrl(uri))
        throw RuntimeManifestException(QStringLiteral("Download address is not allowed: ")
                                           + uri.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo),
                                       false);
    const QString partPath = target + QStringLiteral(".part");
    if (!QDir().mkpath(QFileInfo(partPath).absolutePath()))
        throw DownloadFileException(QStringLiteral("Cannot create the folder of ") + target);
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            co_await attemptDownload(network, uri, target, partPath, progress, *token, expected, timings.idleLimit);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        QFile::remove(partPath);
        if (attempt >= timings.attempts || !isRetryable(failure))
            std::rethrow_exception(failure);
        co_await waitUnlessCancelled(timings.backoffStep * attempt, token);
    }
}

} // namespace velmoro
