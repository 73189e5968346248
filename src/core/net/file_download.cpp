#include "core/net/file_download.h"

#include "core/net/address_policy.h"
#include "core/net/curl_connection.h"
#include "core/net/curl_multi.h"
#include "core/net/file_hashing.h"
#include "core/utils/json_parse.h"
#include "core/utils/lenient_json.h"
#include "core/utils/real_paths.h"
#include "platform/curl_functions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslConfiguration>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <coroutine>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velmoro {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Body bytes gathered before one write to disk.
constexpr qint64 kWriteChunk = 128 * 1024;
// Of an error answer only this much is read, for its message; then the transfer ends.
constexpr qsizetype kErrorBodyLimit = 8 * 1024;
// Every head of one answer together (interim heads and trailers too).
constexpr qint64 kMaxHeadBytes = 64 * 1024;
constexpr int kMaxHeaderFields = 100;
// curl's receive buffer per transfer.
constexpr long kReceiveBuffer = 16 * 1024;

// State of one attempt. The curl callbacks and the Qt handlers only record
// what happened and end the transfer; the coroutine decides once it has ended.
struct Attempt {
    std::unique_ptr<PartSink> part;
    QString partPath;
    QString targetPath;
    bool inPlace = false;     // a fresh target may be written under its own name
    bool wroteTarget = false; // the target is this attempt's own new file
    Sha256 hash;
    std::vector<char> pending; // body bytes not yet written
    qsizetype writeChunk = kWriteChunk;
    QByteArray errorBody;
    qint64 received = 0;
    qint64 reported = 0; // bytes handed to the progress callback
    bool opened = false;
    std::exception_ptr failure;
    const ExpectedFile *expected = nullptr;
    const ByteProgress *progress = nullptr;
    SteadyClock::time_point lastData;
    std::array<char, CURL_ERROR_SIZE> curlError{};

    // The address of this hop, the first one's and the redirects followed.
    QUrl url;
    QUrl origin;
    int followed = 0;
    std::optional<QUrl> redirectTo;
    QByteArray proxy; // this hop's, empty when none

    // The answer's head, read line by line.
    qint64 headBytes = 0;
    int headFields = 0;
    bool headDone = false;
    bool headTooLarge = false;
    int status = 0;
    std::optional<qint64> declared;
    bool lengthInvalid = false;
    bool chunked = false;
    QByteArray location;
    QByteArray encoding;

    // The file the bytes go to, for texts about writing it.
    const QString &writtenPath() const { return wroteTarget ? targetPath : partPath; }

    void startHop()
    {
        redirectTo.reset();
        headBytes = 0;
        headFields = 0;
        headDone = false;
        headTooLarge = false;
        status = 0;
        declared.reset();
        lengthInvalid = false;
        chunked = false;
        location.clear();
        encoding.clear();
        curlError[0] = 0;
    }
};

QString withoutQuery(QString text, const QUrl &uri)
{
    // Tokens may travel in the query; keep it out of every error text.
    if (!uri.query().isEmpty()) {
        text.replace(uri.toString(), uri.toString(QUrl::RemoveQuery));
        text.replace(QString::fromLatin1(uri.toEncoded()), uri.toString(QUrl::RemoveQuery));
    }
    return text;
}

void fail(Attempt &attempt, std::exception_ptr failure)
{
    if (!attempt.failure)
        attempt.failure = std::move(failure);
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

bool openPart(Attempt &attempt)
{
    attempt.opened = true;
    platform::FileResult created;
    // A target created exclusively is new and ours; anything already at its
    // name (an old file, a link) waits for the complete working file.
    if (attempt.inPlace) {
        created = attempt.part->create(attempt.targetPath);
        attempt.wroteTarget = bool(created);
    }
    if (!attempt.wroteTarget && (!attempt.inPlace || created.fault == platform::FileFault::exists)) {
        // Whatever sits at the name (an old part, a planted link) is removed and
        // the file created afresh, so nothing elsewhere is ever truncated. The
        // name is usually free, so the removal waits for a refused creation.
        created = attempt.part->create(attempt.partPath);
        if (created.fault == platform::FileFault::exists) {
            removeEntry(attempt.partPath);
            created = attempt.part->create(attempt.partPath);
        }
    }
    if (!created) {
        fail(attempt, std::make_exception_ptr(localFailure(created, attempt.writtenPath())));
        return false;
    }
    // A small file needs a small buffer: a full chunk per file costs an
    // allocation from the system for every one of thousands of files.
    const ExpectedFile &expected = *attempt.expected;
    attempt.writeChunk = expected.size ? std::clamp<qint64>(*expected.size + 1, 4096, kWriteChunk) : kWriteChunk;
    attempt.pending.reserve(size_t(attempt.writeChunk));
    return true;
}

bool flushPending(Attempt &attempt)
{
    if (attempt.pending.empty())
        return true;
    const platform::FileResult written = attempt.part->write(attempt.pending.data(), qint64(attempt.pending.size()));
    attempt.pending.clear();
    if (!written) {
        fail(attempt, std::make_exception_ptr(localFailure(written, attempt.writtenPath())));
        return false;
    }
    return true;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString headTooLargeText(const QUrl &url)
{
    return QStringLiteral("The reply from %1 has headers too large to read.").arg(url.host());
}

QString invalidLengthText(const QUrl &url)
{
    return QStringLiteral("The reply from %1 has an invalid Content-Length.").arg(url.host());
}

// One value of Content-Length, or a list of equal ones ("N, N"); anything
// else (a sign, a blank, two lengths) makes the length invalid.
void readContentLength(Attempt &attempt, QByteArrayView value)
{
    for (qsizetype from = 0; from <= value.size();) {
        qsizetype comma = value.indexOf(',', from);
        if (comma < 0)
            comma = value.size();
        const QByteArrayView digits = value.sliced(from, comma - from).trimmed();
        from = comma + 1;
        bool valid = !digits.isEmpty() && digits.size() <= 18
                     && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        const qint64 length = valid ? digits.toLongLong(&valid) : -1;
        if (!valid || (attempt.declared && *attempt.declared != length)) {
            attempt.lengthInvalid = true;
            return;
        }
        attempt.declared = length;
    }
}

// The end of a head. Interim answers (1xx) are passed over; a redirect is
// vetted and ends this hop; a success opens the part file.
bool endHead(Attempt &attempt)
{
    if (attempt.status >= 100 && attempt.status < 200)
        return true; // the answer follows
    attempt.headDone = true;
    if (isRedirect(attempt.status) && !attempt.location.isEmpty()) {
        const QUrl target = attempt.url.resolved(QUrl::fromEncoded(attempt.location));
        const address_policy::RedirectVerdict verdict =
            address_policy::vetRedirect(attempt.origin, target, attempt.followed);
        if (verdict == address_policy::RedirectVerdict::follow) {
            attempt.redirectTo = target;
            return false; // its body is of no use
        }
        QString text = QStringLiteral("Download was redirected to an address that is not allowed.");
        if (verdict == address_policy::RedirectVerdict::tooMany)
            text = QStringLiteral("Redirects from %1 could not be followed (a loop, or too many).")
                       .arg(attempt.url.host());
        fail(attempt, std::make_exception_ptr(DownloadException(text, false)));
        return false;
    }
    if (attempt.chunked) { // the chunks frame the body, not a length beside them
        attempt.declared.reset();
        attempt.lengthInvalid = false;
    }
    if (attempt.lengthInvalid) {
        // Asking again cannot help: the same server sends the same head.
        return false; // named once the transfer has ended
    }
    if (attempt.status >= 200 && attempt.status <= 299)
        return openPart(attempt);
    return true;
}

size_t onHeaderLine(char *data, size_t, size_t length, void *context)
{
    Attempt &attempt = *static_cast<Attempt *>(context);
    attempt.lastData = SteadyClock::now();
    attempt.headBytes += qint64(length);
    const QByteArrayView line = QByteArrayView(data, qsizetype(length)).trimmed();
    const bool field = !line.isEmpty() && !(!attempt.headDone && line.startsWith("HTTP/"));
    if (field)
        ++attempt.headFields;
    if (attempt.headBytes > kMaxHeadBytes || attempt.headFields > kMaxHeaderFields) {
        attempt.headTooLarge = true;
        return 0;
    }
    if (attempt.headDone)
        return length; // a trailer: counted, not read
    if (line.isEmpty())
        return endHead(attempt) ? length : 0;
    if (!field) {
        // A new head: an interim one may have carried fields of its own.
        const qsizetype space = line.indexOf(' ');
        attempt.status =
            space > 0 ? line.sliced(space + 1).first(std::min<qsizetype>(3, line.size() - space - 1)).toInt() : 0;
        attempt.declared.reset();
        attempt.lengthInvalid = false;
        attempt.chunked = false;
        attempt.location.clear();
        attempt.encoding.clear();
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return length;
    const QByteArrayView name = line.first(colon).trimmed();
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    const auto is = [&name](QByteArrayView known) { return name.compare(known, Qt::CaseInsensitive) == 0; };
    if (is("content-length"))
        readContentLength(attempt, value);
    else if (is("transfer-encoding"))
        attempt.chunked = attempt.chunked || value.toByteArray().toLower().contains("chunked");
    else if (is("location"))
        attempt.location = value.toByteArray();
    else if (is("content-encoding"))
        attempt.encoding = value.toByteArray();
    return length;
}

size_t onBody(char *data, size_t, size_t length, void *context)
{
    Attempt &attempt = *static_cast<Attempt *>(context);
    attempt.lastData = SteadyClock::now();
    if (attempt.failure)
        return 0;
    if (!attempt.opened) {
        // An error answer: a bounded piece of its body for the message, never more.
        attempt.errorBody.append(data,
                                 std::min<qsizetype>(qsizetype(length), kErrorBodyLimit - attempt.errorBody.size()));
        return attempt.errorBody.size() >= kErrorBodyLimit ? 0 : length;
    }
    attempt.received += qint64(length);
    const ExpectedFile &expected = *attempt.expected;
    if (expected.size && attempt.received > *expected.size) {
        fail(attempt,
             std::make_exception_ptr(DownloadCheckException(
                 QStringLiteral("Download is larger than expected: received more than %1 bytes.").arg(*expected.size),
                 DownloadCheckException::Check::size, std::max(attempt.received, attempt.declared.value_or(0)))));
        return 0;
    }
    attempt.hash.update(data, qint64(length));
    attempt.pending.insert(attempt.pending.end(), data, data + length);
    if (qsizetype(attempt.pending.size()) >= attempt.writeChunk && !flushPending(attempt))
        return 0;
    if (*attempt.progress) {
        (*attempt.progress)(qint64(length));
        attempt.reported += qint64(length);
    }
    return length;
}

// What one hop's easy handle needs beyond the attempt: the texts curl copies
// and the certificates it reads in place.
// `fresh`: a new handle, which also needs what every transfer sets alike
// (a kept one still has it from its last transfer).
void configureHop(CURL *easy, Attempt &attempt, QNetworkAccessManager &network,
                  const curl_connection::TrustedCertificates &trusted, curl_connection::RunSettings &settings,
                  bool fresh)
{
    attempt.startHop();
    const platform::CurlFunctions &curl = platform::libCurl();
    if (fresh) {
        curl.curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl.curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl.curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L); // each Location is vetted here
        curl.curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl.curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl.curl_easy_setopt(easy, CURLOPT_USERAGENT, address_policy::kUserAgent);
        curl.curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
        curl.curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeaderLine);
        curl.curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl.curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
        // The proxy's answer to CONNECT is not the server's head.
        curl.curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl.curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl.curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    curl.curl_easy_setopt(easy, CURLOPT_URL,
                          attempt.url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment).constData());
    curl.curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, attempt.curlError.data());
    curl.curl_easy_setopt(easy, CURLOPT_HEADERDATA, &attempt);
    curl.curl_easy_setopt(easy, CURLOPT_WRITEDATA, &attempt);
    // Always explicit, so curl never takes a proxy or an exception from the environment.
    const curl_connection::ProxyChoice proxy = settings.proxy(network, attempt.url);
    attempt.proxy = proxy.address;
    curl.curl_easy_setopt(easy, CURLOPT_PROXY, proxy.address.constData());
    curl.curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user.isEmpty() ? nullptr : proxy.user.constData());
    curl.curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password.isEmpty() ? nullptr : proxy.password.constData());
    // Only these certificates: curl's own bundle is not read. Whichever
    // form the last transfer of a kept handle had is cleared.
    curl.curl_easy_setopt(easy, CURLOPT_CAPATH, trusted.folder.isEmpty() ? nullptr : trusted.folder.constData());
    if (!trusted.file.isEmpty() || trusted.pem.isEmpty()) {
        curl.curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, nullptr);
        curl.curl_easy_setopt(easy, CURLOPT_CAINFO, trusted.file.isEmpty() ? nullptr : trusted.file.constData());
    } else {
        curl_blob blob{const_cast<char *>(trusted.pem.constData()), size_t(trusted.pem.size()), CURL_BLOB_NOCOPY};
        curl.curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl.curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
}

// The text of a transfer that ended without a usable answer.
QString transportText(CURLcode code, CURL *easy, const Attempt &attempt)
{
    const QString host = attempt.url.host();
    const QString detail = QString::fromUtf8(attempt.curlError.data()).trimmed();
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Host %1 not found.").arg(host);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("The proxy for %1 was not found.").arg(host);
    case CURLE_COULDNT_CONNECT:
        if (!attempt.proxy.isEmpty())
            return QStringLiteral("Could not connect to the proxy %1 for %2.")
                .arg(QString::fromLatin1(attempt.proxy), host);
        return QStringLiteral("Could not connect to %1.").arg(host);
    case CURLE_GOT_NOTHING:
        return QStringLiteral("Download from %1 ended without an answer.").arg(host);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("The reply from %1 is not HTTP.").arg(host);
    case CURLE_PEER_FAILED_VERIFICATION: {
        // The chain is OpenSSL's to verify and has its code; the name is checked by curl afterwards.
        long result = 0;
        platform::libCurl().curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &result);
        if (const QString text =
                curl_connection::certificateText(result, detail.contains(QLatin1String("host name")), host);
            !text.isEmpty())
            return text;
        return QStringLiteral("The certificate of %1 could not be verified: %2").arg(host, detail);
    }
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("The secure connection to %1 failed: %2").arg(host, detail);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return QStringLiteral("Connection to %1 failed: %2").arg(host, detail);
    default:
        return QStringLiteral("Download from %1 failed: %2")
            .arg(host, detail.isEmpty() ? QString::fromUtf8(platform::libCurl().curl_easy_strerror(code)) : detail);
    }
}

// The note for a body that was sent encoded though no encoding was asked for.
QString encodingNote(const Attempt &attempt)
{
    if (attempt.encoding.isEmpty() || attempt.encoding.compare("identity", Qt::CaseInsensitive) == 0)
        return {};
    return QStringLiteral(" The server sent it with Content-Encoding %1, which was not asked for.")
        .arg(QString::fromLatin1(attempt.encoding));
}

void finishPart(Attempt &attempt, const QString &target)
{
    const ExpectedFile &expected = *attempt.expected;
    if (const platform::FileResult closed = attempt.part->close(); !closed)
        throw localFailure(closed, attempt.writtenPath());
    if (attempt.declared && *attempt.declared != attempt.received)
        throw DownloadException(QStringLiteral("Incomplete download: received %1 of %2 bytes.")
                                    .arg(attempt.received)
                                    .arg(*attempt.declared),
                                true);
    const auto name = [&target] { return QFileInfo(target).fileName(); };
    if (expected.size && attempt.received != *expected.size) {
        // The server's whole body, but not the size the manifest gives.
        if (attempt.declared || !attempt.encoding.isEmpty())
            throw DownloadCheckException(QStringLiteral("%1 does not match the manifest: received %2 of %3 bytes.")
                                                 .arg(name())
                                                 .arg(attempt.received)
                                                 .arg(*expected.size)
                                             + encodingNote(attempt),
                                         DownloadCheckException::Check::size, attempt.received);
        throw DownloadCheckException(
            QStringLiteral("Incomplete download: received %1 of %2 bytes.").arg(attempt.received).arg(*expected.size),
            DownloadCheckException::Check::size, attempt.received);
    }
    const QString digest = attempt.hash.hexDigest();
    if (expected.sha256 && digest != *expected.sha256)
        throw DownloadCheckException(
            QStringLiteral("Checksum mismatch for %1: expected %2, received %3; the file does not match the manifest.")
                    .arg(name(), *expected.sha256, digest)
                + encodingNote(attempt),
            DownloadCheckException::Check::sha256, attempt.received);
    if (attempt.wroteTarget)
        return; // already under its name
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

void throwForAnswer(Attempt &attempt, CURLcode result, CURL *easy, const QUrl &uri)
{
    if (attempt.failure)
        std::rethrow_exception(attempt.failure);
    // Asking again cannot help: the same server sends the same head. curl
    // itself refuses one line past its own bound.
    if (attempt.headTooLarge || (!attempt.headDone && result == CURLE_OUT_OF_MEMORY))
        throw DownloadException(headTooLargeText(attempt.url), false);
    // A negative or garbled length, which curl refuses before we see the line.
    if (!attempt.headDone && result == CURLE_WEIRD_SERVER_REPLY
        && QByteArrayView(attempt.curlError.data()).contains("Content-Length"))
        attempt.lengthInvalid = true;
    if (attempt.lengthInvalid)
        throw DownloadException(invalidLengthText(attempt.url), false);
    if (!attempt.headDone)
        throw DownloadTransportException(withoutQuery(transportText(result, easy, attempt), uri));
    if (attempt.status < 200 || attempt.status > 299)
        throw DownloadStatusException(httpFailureMessage(uri.path(), attempt.status, attempt.errorBody), attempt.status,
                                      isRetryableStatus(attempt.status));
    if (!flushPending(attempt))
        std::rethrow_exception(attempt.failure);
    if (result == CURLE_OK)
        return;
    if (attempt.declared && *attempt.declared != attempt.received)
        throw DownloadException(QStringLiteral("Incomplete download: received %1 of %2 bytes.")
                                    .arg(attempt.received)
                                    .arg(*attempt.declared),
                                true);
    if (result == CURLE_PARTIAL_FILE)
        throw DownloadException(QStringLiteral("Incomplete download: received %1 bytes before the connection closed.")
                                    .arg(attempt.received),
                                true);
    throw DownloadTransportException(withoutQuery(transportText(result, easy, attempt), uri));
}

// The end of one hop's transfer, as the multi delivers it from the event
// loop (never from inside curl); it may come before the attempt waits.
class TransferEnd {
public:
    TransferEnd() = default;
    TransferEnd(const TransferEnd &) = delete;
    TransferEnd &operator=(const TransferEnd &) = delete;

    void finish(CURLcode code)
    {
        m_ended = true;
        m_result = code;
        if (m_waiting)
            std::exchange(m_waiting, {}).resume();
    }
    CURLcode result() const { return m_result; }

    // What the attempt awaits; a copy of it still refers to this end.
    struct Wait {
        TransferEnd *end;
        bool await_ready() const noexcept { return end->m_ended; }
        void await_suspend(std::coroutine_handle<> waiting) const noexcept { end->m_waiting = waiting; }
        void await_resume() const noexcept { end->m_ended = false; } // ready for the next hop
    };
    Wait wait() { return Wait{this}; }

private:
    std::coroutine_handle<> m_waiting;
    CURLcode m_result = CURLE_OK;
    bool m_ended = false;
};

// An easy handle of the thread's multi, back to it whatever ends the attempt.
class EasyLease {
public:
    explicit EasyLease(CurlMulti &multi)
        : m_multi(&multi)
        , m_easy(multi.takeEasy(m_fresh))
    {}
    ~EasyLease()
    {
        if (!m_easy)
            return;
        if (m_multi) {
            m_multi->stop(m_easy);
            m_multi->giveEasy(m_easy);
        } else {
            platform::libCurl().curl_easy_cleanup(m_easy);
        }
    }
    EasyLease(const EasyLease &) = delete;
    EasyLease &operator=(const EasyLease &) = delete;
    CURL *get() const { return m_easy; }
    bool fresh() const { return m_fresh; }

private:
    QPointer<CurlMulti> m_multi;
    bool m_fresh = true;
    CURL *m_easy;
};

// What an attempt leaves for the caller to account for when it fails.
struct AttemptTrace {
    qint64 reported = 0;        // bytes handed to the progress callback
    bool createdTarget = false; // the target is the attempt's own new file
};

QCoro::Task<> attemptDownload(QNetworkAccessManager &network, const QUrl &uri, const QString &target,
                              const QString &partPath, const ByteProgress &progress, DownloadCancelToken &token,
                              const ExpectedFile &expected, std::chrono::milliseconds idleLimit,
                              const DownloadDestination &destination, curl_connection::RunSettings &settings,
                              AttemptTrace &trace)
{
    token.throwIfCancelled();
    Attempt attempt;
    attempt.part = destination.sink ? destination.sink() : newPartFile();
    attempt.partPath = partPath;
    attempt.targetPath = target;
    attempt.inPlace = destination.inPlace;
    attempt.expected = &expected;
    attempt.progress = &progress;
    attempt.url = uri;
    attempt.origin = uri;
    const auto keepTrace = qScopeGuard([&trace, &attempt] {
        trace.reported = attempt.reported;
        trace.createdTarget = attempt.wroteTarget;
    });
    const std::shared_ptr<const curl_connection::TrustedCertificates> trusted = settings.trusted();
    CurlMulti &multi = CurlMulti::of(network);
    const EasyLease easy(multi);
    if (!easy.get())
        throw DownloadTransportException(QStringLiteral("Cannot start the download from %1.").arg(uri.host()));

    // Why Qt's side ended the transfer; the multi then ends it.
    const auto onStop = [&attempt, idleLimit](CurlMulti::StopReason reason) {
        if (reason == CurlMulti::StopReason::cancelled) {
            fail(attempt, std::make_exception_ptr(DownloadCancelledException()));
            return;
        }
        fail(attempt, std::make_exception_ptr(
                          DownloadTransportException(QStringLiteral("Download timed out after %1 seconds without data.")
                                                         .arg(double(idleLimit.count()) / 1000.0))));
    };
    multi.watchCancel(token);
    TransferEnd ended;
    bool fresh = easy.fresh();
    for (;;) {
        configureHop(easy.get(), attempt, network, *trusted, settings, fresh);
        fresh = false;
        // A cancel from another thread may have come before the watch.
        if (token.cancelled())
            throw DownloadCancelledException();
        attempt.lastData = SteadyClock::now();
        if (!multi.start(
                easy.get(), [&ended](CURLcode code) { ended.finish(code); },
                CurlMulti::Watch{&attempt.lastData, idleLimit, &token, onStop}))
            throw DownloadTransportException(QStringLiteral("Cannot start the download from %1.").arg(uri.host()));
        co_await ended.wait();
        if (!attempt.redirectTo || attempt.failure)
            break;
        attempt.url = *attempt.redirectTo;
        ++attempt.followed;
    }
    if (token.cancelled() && !attempt.failure)
        attempt.failure = std::make_exception_ptr(DownloadCancelledException());
    const CURLcode result = ended.result();
    throwForAnswer(attempt, result, easy.get(), uri);
    finishPart(attempt, target);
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
    // Known by the target's own text up to its name: the same text is the
    // same folder, and most files of a run share a few folders.
    qsizetype nameStart = target.lastIndexOf(u'/');
    if (QDir::separator() != u'/')
        nameStart = std::max(nameStart, target.lastIndexOf(QDir::separator()));
    const QString folderText = target.left(std::max<qsizetype>(nameStart, 0));
    if (!destination.checked || !destination.checked->contains(folderText, destination.confinedTo)) {
        ensureInsideFolder(target, destination.confinedTo);
        if (!QDir().mkpath(QFileInfo(partPath).absolutePath()))
            throw DownloadFileException(QStringLiteral("Cannot create the folder of ") + target);
        if (destination.checked)
            destination.checked->insert(folderText, destination.confinedTo);
    }
    const std::shared_ptr<curl_connection::RunSettings> settings =
        destination.settings ? destination.settings : std::make_shared<curl_connection::RunSettings>();
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        AttemptTrace trace;
        try {
            co_await attemptDownload(network, uri, target, partPath, progress, *token, expected, timings.idleLimit,
                                     destination, *settings, trace);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        // The failed attempt's bytes are not part of the file: progress takes them back.
        if (progress && trace.reported != 0)
            progress(-trace.reported);
        QFile::remove(trace.createdTarget ? target : partPath);
        if (attempt >= timings.attempts || !isRetryable(failure))
            std::rethrow_exception(failure);
        co_await waitUnlessCancelled(timings.backoffStep * attempt, token);
    }
}

} // namespace velmoro
