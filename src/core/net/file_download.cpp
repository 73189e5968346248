#include "core/net/file_download.h"

#include "core/net/address_policy.h"
#include "core/net/curl_transfer.h"
#include "core/net/json_request.h"
#include "core/utils/json_parse.h"
#include "core/utils/lenient_json.h"
#include "core/utils/real_paths.h"
#include "platform/curl_functions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace velmoro {

namespace {

// Of an error answer only this much is read, for its message; then the
// transfer ends. A body of known length up to the larger bound is read
// whole, so its text is the one an unbounded read would give.
constexpr qsizetype kErrorBodyLimit = 8 * 1024;
constexpr qint64 kWholeErrorBodyLimit = 64 * 1024;

QString withoutQuery(QString text, const QUrl &uri)
{
    // Tokens may travel in the query; keep it out of every error text.
    if (!uri.query().isEmpty()) {
        text.replace(uri.toString(), uri.toString(QUrl::RemoveQuery));
        text.replace(QString::fromLatin1(uri.toEncoded()), uri.toString(QUrl::RemoveQuery));
    }
    return text;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString headTooLargeText(const QUrl &url)
{
    return QStringLiteral("The reply from %1 has headers too large to read.").arg(url.host());
}

QString headTooLargeText(const CurlTransfer &transfer, const QUrl &url)
{
    if (transfer.proxyHeadTooLarge())
        return QStringLiteral("The reply from the proxy %1 for %2 has headers too large to read.")
            .arg(transfer.proxyName(), url.host());
    return headTooLargeText(url);
}

QString invalidLengthText(const QUrl &url)
{
    return QStringLiteral("The reply from %1 has an invalid Content-Length.").arg(url.host());
}

// Every Content-Length of the head, each a value or a list of equal ones
// ("N, N"): the one length, or none when they disagree or are no numbers.
std::optional<qint64> listedLength(const QList<QByteArray> &values, bool &valid)
{
    valid = true;
    std::optional<qint64> length;
    for (const QByteArray &value : values) {
        for (const QByteArray &part : value.split(',')) {
            const QByteArray digits = part.trimmed();
            bool number = !digits.isEmpty() && digits.size() <= 18
                          && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            const qint64 parsed = number ? digits.toLongLong(&number) : -1;
            if (!number || (length && *length != parsed)) {
                valid = false;
                return std::nullopt;
            }
            length = parsed;
        }
    }
    return length;
}

bool containsChunked(const QList<QByteArray> &values)
{
    return std::any_of(values.begin(), values.end(),
                       [](const QByteArray &value) { return value.toLower().contains("chunked"); });
}

// One attempt's reading of each hop's answer, from inside curl: what its
// head says is read from curl at the first body byte (or at the end of a
// hop without a body), and its body goes to the part file, or to a bounded
// error text.
class Attempt : public BodySink {
public:
    Attempt(CurlTransfer &transfer, PartFile &part, const ExpectedFile &expected, const ByteProgress &progress)
        : m_transfer(transfer)
        , m_part(part)
        , m_expected(expected)
        , m_progress(progress)
    {}

    void startHop(const QUrl &url)
    {
        hopUrl = url;
        m_read = false;
        m_toFile = false;
        m_bodyEnd.reset();
        errorBody.clear();
        boundReached = false;
    }
    bool read() const { return m_read; }

    // What the answer is; once per hop.
    void readAnswer()
    {
        m_read = true;
        const int status = m_transfer.status();
        if (status >= 100 && status < 200) {
            // curl reads on past a switch it did not ask for as if it were the body.
            failure = std::make_exception_ptr(DownloadException(
                QStringLiteral("The reply from %1 switched protocols (HTTP %2) though no switch was asked for.")
                    .arg(hopUrl.host())
                    .arg(status),
                false));
            return;
        }
        const QList<QByteArray> transfer = m_transfer.fieldValues("Transfer-Encoding");
        if (containsChunked(transfer)) {
            declared.reset(); // the chunks frame the body, not a length beside them
        } else {
            bool valid = true;
            const std::optional<qint64> listed = listedLength(m_transfer.fieldValues("Content-Length"), valid);
            if (!valid) {
                // Asking again cannot help: the same server sends the same head.
                failure = std::make_exception_ptr(DownloadException(invalidLengthText(hopUrl), false));
                return;
            }
            declared = transfer.isEmpty() ? m_transfer.length() : listed;
            // Without chunks or a length curl knows (another transfer coding
            // makes it ignore the length) it reads until the connection
            // closes: the length, else the file's size, tells where a whole
            // body ends, and the checks still judge it.
            if (!transfer.isEmpty() || !declared)
                m_bodyEnd = listed ? listed : m_expected.size;
        }
        if (status < 200 || status > 299) {
            m_errorLimit = declared && *declared <= kWholeErrorBodyLimit ? qsizetype(*declared) + 1 : kErrorBodyLimit;
            return;
        }
        m_toFile = true;
        failure = m_part.open(m_transfer.fieldValues("Content-Encoding").join(", "), declared);
    }

    bool take(const char *data, size_t size) override
    {
        if (failure)
            return false;
        if (!m_read) {
            readAnswer();
            if (failure)
                return false;
        }
        if (!m_toFile) {
            // An error answer: a bounded piece of its body for the message, never more.
            errorBody.append(data, std::min<qsizetype>(qsizetype(size), m_errorLimit - errorBody.size()));
            boundReached = errorBody.size() >= m_errorLimit;
            return !boundReached;
        }
        qint64 length = qint64(size);
        if (m_bodyEnd)
            length = std::min(length, *m_bodyEnd - m_part.received());
        if ((failure = m_part.append(data, length)))
            return false;
        if (m_progress) {
            m_progress(length);
            reported += length;
        }
        if (m_bodyEnd && m_part.received() >= *m_bodyEnd) {
            complete = true; // the whole body; curl would wait for the close
            return false;
        }
        return true;
    }

    QUrl hopUrl;
    std::exception_ptr failure;
    std::optional<qint64> declared;
    QByteArray errorBody;
    bool boundReached = false;
    bool complete = false;
    qint64 reported = 0; // bytes handed to the progress callback

private:
    CurlTransfer &m_transfer;
    PartFile &m_part;
    const ExpectedFile &m_expected;
    const ByteProgress &m_progress;
    bool m_read = false;
    bool m_toFile = false;
    qsizetype m_errorLimit = kErrorBodyLimit;
    std::optional<qint64> m_bodyEnd;
};

// The text of a redirect's Location: the first field that is not empty, as
// curl itself takes it. A redirect's body is no error text, but it is read
// within the same bound, and when the bound ends the hop curl names no
// target: the head has it either way. A curl without the header call gives
// its own reading, which is raw text when it could not parse it.
std::optional<QByteArray> locationText(const CurlTransfer &transfer, bool boundReached)
{
    if (!platform::libCurl().curl_easy_header)
        return boundReached ? std::nullopt : transfer.redirectTarget();
    for (const QByteArray &value : transfer.fieldValues("Location"))
        if (!value.isEmpty())
            return value;
    return std::nullopt;
}

// The address a Location leads to, resolved against the hop that answered;
// none when it cannot be read. This is the address vetted and the one
// followed, whichever way the hop ended. A control byte makes the text
// unreadable (curl would hand it back raw, and read it as another address);
// blanks and bytes beyond ASCII are percent-encoded as they came, so no
// byte is replaced.
std::optional<QUrl> locationTarget(const QByteArray &text, const QUrl &hopUrl)
{
    QByteArray encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = uchar(c);
        if (byte < 0x20 || byte == 0x7f)
            return std::nullopt;
        if (byte == ' ' || byte >= 0x80)
            encoded += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        else
            encoded += c;
    }
    const QUrl location = QUrl::fromEncoded(encoded);
    if (!location.isValid())
        return std::nullopt;
    const QUrl target = hopUrl.resolved(location);
    if (!target.isValid() || target.isRelative())
        return std::nullopt;
    return target;
}

// Where a redirect leads, when it is to be followed; throws when it may not be.
std::optional<QUrl> redirectOf(const Attempt &attempt, const CurlTransfer &transfer, CURLcode result,
                               const QUrl &origin, int followed)
{
    if (!isRedirect(transfer.status()) || (result != CURLE_OK && !attempt.boundReached))
        return std::nullopt;
    const std::optional<QByteArray> text = locationText(transfer, attempt.boundReached);
    if (!text)
        return std::nullopt; // no target: the answer is the redirect itself
    const std::optional<QUrl> target = locationTarget(*text, attempt.hopUrl);
    const address_policy::RedirectVerdict verdict =
        target ? address_policy::vetRedirect(origin, *target, followed) : address_policy::RedirectVerdict::leavesOrigin;
    if (verdict == address_policy::RedirectVerdict::follow)
        return target;
    if (verdict == address_policy::RedirectVerdict::tooMany)
        throw DownloadException(
            QStringLiteral("Redirects from %1 could not be followed (a loop, or too many).").arg(attempt.hopUrl.host()),
            false);
    throw DownloadException(QStringLiteral("Download was redirected to an address that is not allowed."), false);
}

// What the ended transfer means; returns when the body is the whole file.
void throwForAnswer(const Attempt &attempt, const CurlTransfer &transfer, CURLcode result, const QUrl &uri,
                    const DownloadCancelToken &token, DownloadKind kind, qint64 received)
{
    if (attempt.failure)
        std::rethrow_exception(attempt.failure);
    if (transfer.stopped())
        std::rethrow_exception(transfer.stopped());
    if (token.cancelled())
        throw DownloadCancelledException();
    if (transfer.proxyRefused())
        throw DownloadException(proxyRefusedText(attempt.hopUrl.host()), false);
    // Asking again cannot help: the same server sends the same head. curl
    // itself refuses one line past its own bound.
    if (transfer.headTooLarge() || (!attempt.read() && result == CURLE_OUT_OF_MEMORY))
        throw DownloadException(headTooLargeText(transfer, attempt.hopUrl), false);
    // A negative or garbled length, which curl refuses before the body.
    if (!attempt.read() && result == CURLE_WEIRD_SERVER_REPLY && transfer.errorText().contains("Content-Length"))
        throw DownloadException(invalidLengthText(attempt.hopUrl), false);
    if (!attempt.read())
        throw DownloadTransportException(withoutQuery(transfer.failureText(result), uri));
    const int status = transfer.status();
    if (status < 200 || status > 299)
        throw DownloadStatusException(httpFailureMessage(uri.path(), status, attempt.errorBody), status,
                                      isRetryableStatus(status));
    if (result == CURLE_OK || attempt.complete)
        return;
    // The package has no length check: its size check names what came.
    if (kind == DownloadKind::updatePackage && result == CURLE_PARTIAL_FILE)
        return;
    if (kind == DownloadKind::manifestFile && attempt.declared
        && *attempt.declared != received) // named by the part file
        return;
    if (result == CURLE_PARTIAL_FILE)
        throw DownloadException(
            QStringLiteral("Incomplete download: received %1 bytes before the connection closed.").arg(received), true);
    throw DownloadTransportException(withoutQuery(transfer.failureText(result), uri));
}

// Takes the transfer's turn through the proxy of `url`, waiting while
// another transfer of the run tries the credentials.
QCoro::Task<> takeProxyTurn(CurlTransfer &transfer, const QUrl &url)
{
    ProxyTurn turn = transfer.claimProxy(url);
    if (turn == ProxyTurn::wait)
        turn = co_await transfer.awaitProxyTurn();
    // Final: the same credentials would only be refused again.
    if (turn == ProxyTurn::refused)
        throw DownloadException(proxyRefusedText(url.host()), false);
}

QCoro::Task<> attemptDownload(TransferContext &context, const QUrl &uri, const QString &target,
                              const ByteProgress &progress, DownloadCancelToken &token, const ExpectedFile &expected,
                              const DownloadTimings &timings, const DownloadDestination &destination,
                              curl_connection::RunSettings &settings, qint64 &reported)
{
    token.throwIfCancelled();
    // Declared before the transfer, so it outlives it: the transfer's end
    // stops curl, whose callbacks write into the part file through the
    // attempt, before the part file closes and removes what it holds.
    PartFile part(target, expected, destination.sink ? destination.sink() : nullptr);
    CurlTransfer transfer(context, settings, token,
                          {timings.idleLimit, destination.kind == DownloadKind::manifestFile});
    Attempt attempt(transfer, part, expected, progress);
    const auto keepReported = qScopeGuard([&reported, &attempt] { reported = attempt.reported; });
    co_await takeProxyTurn(transfer, uri);
    QUrl url = uri;
    CURLcode result = CURLE_OK;
    for (int followed = 0;; ++followed) {
        // Each await in a statement of its own: GCC 12 lost the verdict with one inside && here.
        for (;;) {
            attempt.startHop(url);
            result = co_await transfer.start(url, attempt);
            if (!transfer.proxyMayAskAgain())
                break;
            const bool again = co_await transfer.askProxyAgain();
            if (!again)
                break;
        }
        if (!attempt.read() && result == CURLE_OK)
            attempt.readAnswer(); // an answer without a body
        if (attempt.failure || transfer.stopped())
            break;
        const std::optional<QUrl> next = redirectOf(attempt, transfer, result, uri, followed);
        if (!next)
            break;
        url = *next;
    }
    throwForAnswer(attempt, transfer, result, uri, token, destination.kind, part.received());
    const bool lengthChecked = destination.kind == DownloadKind::manifestFile;
    part.finish(lengthChecked ? attempt.declared : std::nullopt);
}

bool isRetryable(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DownloadException &error) {
        return error.retryable();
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

// Makes the target's folder, once per folder of a run.
void prepareFolder(const QString &target, const DownloadDestination &destination)
{
    // Known by the target's own text up to its name: the same text is the
    // same folder, and most files of a run share a few folders.
    qsizetype nameStart = target.lastIndexOf(u'/');
    if (QDir::separator() != u'/')
        nameStart = std::max(nameStart, target.lastIndexOf(QDir::separator()));
    const QString folderText = target.left(std::max<qsizetype>(nameStart, 0));
    if (destination.checked && destination.checked->contains(folderText, destination.confinedTo))
        return;
    ensureInsideFolder(target, destination.confinedTo);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw DownloadFileException(QStringLiteral("Cannot create the folder of ") + target);
    if (destination.checked)
        destination.checked->insert(folderText, destination.confinedTo);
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

QCoro::Task<> downloadFile(TransferContext &context, QUrl uri, QString target, ByteProgress progress,
                           DownloadCancelTokenPtr token, ExpectedFile expected, DownloadTimings timings,
                           DownloadDestination destination)
{
    if (!address_policy::isAllowed(uri))
        throw DownloadException(QStringLiteral("Download address is not allowed: ")
                                    + uri.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo),
                                false);
    prepareFolder(target, destination);
    const std::shared_ptr<curl_connection::RunSettings> settings =
        destination.settings ? destination.settings : std::make_shared<curl_connection::RunSettings>();
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        qint64 reported = 0;
        try {
            co_await attemptDownload(context, uri, target, progress, *token, expected, timings, destination, *settings,
                                     reported);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        // The failed attempt's bytes are not part of the file: progress takes them back.
        if (progress && reported != 0)
            progress(-reported);
        if (attempt >= timings.attempts || !isRetryable(failure))
            std::rethrow_exception(failure);
        co_await waitUnlessCancelled(timings.backoffStep * attempt, token);
    }
}

} // namespace velmoro
