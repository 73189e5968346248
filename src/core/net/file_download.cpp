#include "core/net/file_download.h"

#include "core/net/address_policy.h"
#include "core/net/download_reply.h"
#include "core/net/file_hashing.h"
#include "core/utils/json_parse.h"
#include "core/utils/lenient_json.h"
#include "core/utils/real_paths.h"
#include "core/utils/shared_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>

namespace velmoro {

namespace {

constexpr qint64 kChunkBuffer = 256 * 1024;
constexpr qint64 kErrorBodyLimit = 64 * 1024;

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// State of one attempt. Signal handlers only record what happened and end
// the reply; the coroutine decides after the reply has finished.
struct Attempt {
    std::unique_ptr<PartSink> part;
    QString partPath;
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
    // At once: every byte that arrives meanwhile is one more to buffer. The
    // coroutine resumes on a later turn, never inside this handler.
    reply->abort();
}

class DiskPartFile : public PartSink {
public:
    platform::FileResult create(const QString &path) override { return m_file.create(path); }
    platform::FileResult write(const char *data, qint64 size) override { return m_file.write(data, size); }
    platform::FileResult close() override { return m_file.close(); }

private:
    platform::NewFile m_file;
};

// A local failure names its cause; the player can act on a full disk or a
// folder they may not write to, so neither hides behind a generic text.
DownloadFileException localFailure(const platform::FileResult &result, const QString &path)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (result.fault) {
    case platform::FileFault::noSpace:
        return DownloadFileException(QStringLiteral("Not enough disk space to write %1.").arg(name));
    case platform::FileFault::noPermission:
        return DownloadFileException(QStringLiteral("No permission to write %1.").arg(name));
    default:
        return DownloadFileException(QStringLiteral("Cannot write %1: %2").arg(name, result.systemText));
    }
}

void removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        QFile::remove(path); // a link itself goes, never what it points to
}

void openPart(Attempt &attempt, QNetworkReply *reply)
{
    attempt.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (attempt.status < 200 || attempt.status > 299 || attempt.opened)
        return;
    attempt.opened = true;
    // Whatever sits at the name (an old part, a planted link) is removed and
    // the file created afresh, so nothing elsewhere is ever truncated. The
    // name is usually free, so the removal waits for a refused creation.
    platform::FileResult created = attempt.part->create(attempt.partPath);
    if (created.fault == platform::FileFault::exists) {
        removeEntry(attempt.partPath);
        created = attempt.part->create(attempt.partPath);
    }
    if (!created)
        failAttempt(attempt, reply, std::make_exception_ptr(localFailure(created, attempt.partPath)));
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
        const qint64 read = reply->read(attempt.buffer.data(), attempt.buffer.size());
        if (read <= 0)
            break;
        const platform::FileResult written = attempt.part->write(attempt.buffer.constData(), read);
        if (!written)
            return failAttempt(attempt, reply, std::make_exception_ptr(localFailure(written, attempt.partPath)));
        attempt.hash.update(attempt.buffer.constData(), read);
        attempt.received += read;
        if (expected.size && attempt.received > *expected.size)
            return failAttempt(
                attempt, reply,
                std::make_exception_ptr(DownloadCheckException(
                    QStringLiteral("Download is larger than expected: received more than %1 bytes.")
                        .arg(*expected.size),
                    DownloadCheckException::Check::size,
                    std::max(attempt.received, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()))));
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
    address_policy::vetRedirects(reply, &guard, [&attempt, reply](address_policy::RedirectVerdict verdict) {
        QString text = QStringLiteral("Download was redirected to an address that is not allowed.");
        if (verdict == address_policy::RedirectVerdict::tooMany)
            text = QStringLiteral("Redirects from %1 could not be followed (a loop, or too many).")
                       .arg(reply->url().host());
        failAttempt(attempt, reply, std::make_exception_ptr(DownloadException(text, false)));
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
    // A cancel from another thread may have come before the connection.
    if (token.cancelled())
        failAttempt(attempt, reply, std::make_exception_ptr(DownloadCancelledException()));
}

QNetworkRequest fileRequest(const QUrl &uri)
{
    QNetworkRequest request(uri);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(address_policy::kUserAgent));
    address_policy::prepareRequest(request);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

void finishPart(Attempt &attempt, QNetworkReply *reply, const QString &target, const ExpectedFile &expected)
{
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (const platform::FileResult closed = attempt.part->close(); !closed)
        throw localFailure(closed, attempt.partPath);
    if (declared.isValid() && declared.toLongLong() != attempt.received)
        throw DownloadException(QStringLiteral("Incomplete download: received %1 of %2 bytes.")
                                    .arg(attempt.received)
                                    .arg(declared.toLongLong()),
                                true);
    if (expected.size && attempt.received != *expected.size)
        throw DownloadCheckException(
            QStringLiteral("Incomplete download: received %1 of %2 bytes.").arg(attempt.received).arg(*expected.size),
            DownloadCheckException::Check::size, attempt.received);
    const QString digest = attempt.hash.hexDigest();
    if (expected.sha256 && digest != *expected.sha256)
        throw DownloadCheckException(QStringLiteral("Checksum mismatch for %1: expected %2, received %3.")
                                         .arg(QFileInfo(target).fileName(), *expected.sha256, digest),
                                     DownloadCheckException::Check::sha256, attempt.received);
    // One rename replaces an old target (or a link there, never what it
    // points to) at once; QFile::rename refuses existing names and stats both.
    const std::filesystem::path from = QFile(attempt.partPath).filesystemFileName();
    const std::filesystem::path to = QFile(target).filesystemFileName();
    std::error_code error;
    std::filesystem::rename(from, to, error);
    std::error_code probe;
    if (error && std::filesystem::symlink_status(to, probe).type() != std::filesystem::file_type::not_found) {
        // Some C libraries refuse to rename over an existing file: remove it (a link itself, never
        // what it points to) and try once more.
        std::error_code removed;
        std::filesystem::remove(to, removed);
        error.clear();
        std::filesystem::rename(from, to, error);
    }
    if (error)
        throw DownloadFileException(
            QStringLiteral("Cannot replace %1: %2")
                .arg(QDir::toNativeSeparators(target), QString::fromStdString(error.message())));
}

void throwForAnswer(Attempt &attempt, QNetworkReply *reply, const QUrl &uri)
{
    if (attempt.failure)
        std::rethrow_exception(attempt.failure);
    // Asking again cannot help: the same server sends the same head.
    if (download_reply::headTooLarge(reply))
        throw DownloadException(reply->errorString(), false);
    if (attempt.status >= 200 && attempt.status <= 299) {
        if (reply->error() == QNetworkReply::NoError)
            return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() != attempt.received)
            throw DownloadException(QStringLiteral("Incomplete download: received %1 of %2 bytes.")
                                        .arg(attempt.received)
                                        .arg(declared.toLongLong()),
                                    true);
    }
    // A status below 200 is Qt's placeholder for a reply that ended before
    // any answer (seen when a connection drops during a redirect).
    if (attempt.status > 299) {
        attempt.errorBody.append(reply->read(kErrorBodyLimit - attempt.errorBody.size()));
        throw DownloadStatusException(httpFailureMessage(uri.path(), attempt.status, attempt.errorBody), attempt.status,
                                      isRetryableStatus(attempt.status));
    }
    if (reply->error() == QNetworkReply::NoError && address_policy::followedRedirects(reply) > 0)
        throw DownloadException(
            QStringLiteral("Redirects from %1 could not be followed (a loop, or too many).").arg(uri.host()), false);
    if (reply->error() == QNetworkReply::NoError)
        throw DownloadTransportException(QStringLiteral("Download from %1 ended without an answer.").arg(uri.host()));
    throw DownloadTransportException(withoutQuery(reply->errorString(), uri));
}

QCoro::Task<> attemptDownload(QNetworkAccessManager &network, const QUrl &uri, const QString &target,
                              const QString &partPath, const ByteProgress &progress, DownloadCancelToken &token,
                              const ExpectedFile &expected, std::chrono::milliseconds idleLimit,
                              const PartSinkFactory &sink)
{
    token.throwIfCancelled();
    Attempt attempt;
    attempt.part = sink ? sink() : newPartFile();
    attempt.partPath = partPath;
    // A small file needs a small buffer: a full chunk per file costs an
    // allocation from the system for every one of thousands of files.
    attempt.buffer.resize(expected.size ? std::clamp<qint64>(*expected.size + 1, 4096, kChunkBuffer) : kChunkBuffer);
    const QNetworkRequest request = fileRequest(uri);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(download_reply::get(network, request));
    // Without a bound Qt reads an endless body into memory as fast as it comes.
    reply->setReadBufferSize(4 * kChunkBuffer);
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleLimit);
    QObject guard;
    RunNotifier ended;
    QObject::connect(reply.get(), &QNetworkReply::finished, &ended, &RunNotifier::finished, Qt::QueuedConnection);
    connectAttempt(guard, attempt, reply.get(), idle, expected, progress, token);
    idle.start();
    if (!reply->isFinished())
        co_await qCoro(&ended, &RunNotifier::finished);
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
    } catch (const DownloadException &error) {
        return error.retryable();
    } catch (const DownloadTransportException &) {
        return true;
    } catch (const DownloadFileException &) {
        return false; // local: the disk or the folder, not the network
    } catch (...) {
        return false;
    }
}

// Checked before any folder is made: a link inside the install folder must
// not lead a download elsewhere.
void ensureInsideFolder(const QString &target, const QString &folder)
{
    if (folder.isEmpty())
        return;
    if (!real_paths::isInside(QFileInfo(target).absolutePath(), folder))
        throw DownloadFileException(QStringLiteral("Refused to write outside the install folder: ")
                                    + QDir::toNativeSeparators(target));
}

} // namespace

bool CheckedFolders::contains(const QString &folder, const QString &confinedTo) const
{
    const std::lock_guard lock(m_mutex);
    return m_keys.contains(confinedTo + QChar(0) + folder);
}

void CheckedFolders::insert(const QString &folder, const QString &confinedTo)
{
    const std::lock_guard lock(m_mutex);
    m_keys.insert(confinedTo + QChar(0) + folder);
}

std::unique_ptr<PartSink> newPartFile()
{
    return std::make_unique<DiskPartFile>();
}

bool isRetryableStatus(int status)
{
    return status == 408 || status == 429 || status >= 500;
}

QString httpFailureMessage(const QString &path, int status, const QByteArray &body)
{
    const QString trimmed = QString::fromUtf8(body).trimmed();
    QString detail = trimmed;
    if (!trimmed.isEmpty()) {
        // A refusal body beyond 1 MiB is shown as cut text and never parsed.
        const auto parsed = json_parse::parse(body, 1024 * 1024);
        const auto &json = parsed.value;
        if (json.is_object() && json.contains("detail") && !json["detail"].is_null()) {
            const QString own = lenient::jsonValueText(json["detail"]).value_or(QString()).trimmed();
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
                           DownloadCancelTokenPtr token, ExpectedFile expected, DownloadTimings timings,
                           DownloadDestination destination)
{
    if (!address_policy::isAllowed(uri))
        throw DownloadException(QStringLiteral("Download address is not allowed: ")
                                    + uri.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo),
                                false);
    const QString partPath = target + QStringLiteral(".part");
    const QString folder = QFileInfo(partPath).absolutePath();
    if (!destination.checked || !destination.checked->contains(folder, destination.confinedTo)) {
        ensureInsideFolder(target, destination.confinedTo);
        if (!QDir().mkpath(folder))
            throw DownloadFileException(QStringLiteral("Cannot create the folder of ") + target);
        if (destination.checked)
            destination.checked->insert(folder, destination.confinedTo);
    }
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            co_await attemptDownload(network, uri, target, partPath, progress, *token, expected, timings.idleLimit,
                                     destination.sink);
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
