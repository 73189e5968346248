#include "core/net/curl_transfer.h"

#include "core/net/address_policy.h"
#include "core/net/download_cancel_token.h"
#include "core/net/download_errors.h"
#include "core/net/transfer_context.h"

#include <QScopedPointer>

#include <utility>

namespace velmoro {

namespace {

// Every head of one answer together (interim heads and trailers too).
constexpr qint64 kMaxHeadBytes = 64 * 1024;
constexpr int kMaxHeaderFields = 100;
// The HTTP proxy schemes curl may answer, as Qt's do; never NTLM through an
// outside helper program.
constexpr unsigned long kOfferedSchemes = CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM | CURLAUTH_NEGOTIATE;
constexpr unsigned long kLogonSchemes = CURLAUTH_NTLM | CURLAUTH_NEGOTIATE;
// curl's receive buffer per transfer.
constexpr long kReceiveBuffer = 16 * 1024;

// curl's own "Accept: */*" goes: a file request sends only the user agent.
// Never freed or changed by curl.
char kNoAccept[] = "Accept:";
curl_slist kOwnHeaders{kNoAccept, nullptr};

QString seconds(std::chrono::milliseconds limit)
{
    return QString::number(double(limit.count()) / 1000.0);
}

QString idleTimeoutText(std::chrono::milliseconds limit)
{
    return QStringLiteral("Download timed out after %1 seconds without data.").arg(seconds(limit));
}

} // namespace

CurlTransfer::CurlTransfer(TransferContext &context, curl_connection::RunSettings &settings, DownloadCancelToken &token,
                           Options options)
    : m_multi(&context.multi())
    , m_settings(settings)
    , m_proxySource(context.proxySource())
    , m_token(token)
    , m_options(options)
    , m_trusted(settings.trusted())
{
    m_easy = m_multi->takeEasy(m_fresh);
    m_multi->watchCancel(token);
}

CurlTransfer::~CurlTransfer()
{
    settleProbe(ProxyVerdict::unknown);
    if (!m_easy)
        return;
    // A handle never started lacks the options every kept one has.
    if (m_multi && !m_fresh) {
        m_multi->stop(m_easy);
        m_multi->giveEasy(m_easy);
    } else {
        platform::libCurl().curl_easy_cleanup(m_easy);
    }
}

CurlTransfer::End CurlTransfer::start(const QUrl &url, BodySink &sink)
{
    const QString host = url.host();
    if (!m_easy || !m_multi)
        throw DownloadTransportException(QStringLiteral("Cannot start the download from %1.").arg(host));
    m_url = url;
    m_sink = &sink;
    m_bodyStarted = false;
    m_headBytes = 0;
    m_headFields = 0;
    m_proxyHead = false;
    m_headTooLarge = false;
    m_hopVerdict = ProxyExchange::Verdict::none;
    if (m_exchange)
        m_exchange->startHop();
    m_error[0] = 0;
    if (m_fresh)
        setCommonOptions();
    m_fresh = false;
    setHopOptions();
    // A cancel from another thread may have come before the watch.
    if (m_token.cancelled())
        throw DownloadCancelledException();
    // Silence is counted from the start of a wait for the proxy, if there was one.
    m_lastData = std::exchange(m_quietSince, std::nullopt).value_or(CurlMulti::Clock::now());
    const CurlMulti::Watch watch{&m_lastData, m_options.idleLimit, &m_token,
                                 [this](CurlMulti::StopReason reason) { onStop(reason); }};
    const auto done = [this](CURLcode code) {
        judgeProxy(code);
        m_ended = true;
        m_result = code;
        if (m_waiting)
            std::exchange(m_waiting, {}).resume();
    };
    if (!m_multi->start(m_easy, done, watch))
        throw DownloadTransportException(QStringLiteral("Cannot start the download from %1.").arg(host));
    return End{this};
}

ProxyTurn CurlTransfer::claimProxy(const QUrl &url)
{
    const curl_connection::ProxyChoice proxy = m_settings.proxy(m_proxySource, url);
    if (proxy.address.isEmpty())
        return ProxyTurn::go;
    m_account = proxyAccount(proxy.address, proxy.user);
    m_credentials = !proxy.user.isEmpty();
    m_exchange.emplace(proxy.address.startsWith("socks") ? ProxyExchange::Proxy::socks : ProxyExchange::Proxy::http,
                       m_credentials, !m_fresh);
    return takeTurn(m_settings.credentialWait().claim(m_account, m_credentials));
}

// A probe sends only answers to challenges of its own connections: a kept
// handle would first send what it answered on another one (perhaps before
// a lock), which the proxy counts as one more failure.
ProxyTurn CurlTransfer::takeTurn(ProxyTurn turn)
{
    m_probe = turn == ProxyTurn::probe;
    if (m_probe && !m_fresh && m_multi)
        renewEasy();
    return turn;
}

// curl keeps the scheme and nonce it answered last in the handle; a new
// one asks without them first, then answers on that connection.
void CurlTransfer::renewEasy()
{
    platform::libCurl().curl_easy_cleanup(m_easy);
    m_easy = m_multi->freshEasy();
    m_fresh = true;
    m_exchange->renewed();
}

QCoro::Task<ProxyTurn> CurlTransfer::awaitProxyTurn()
{
    m_quietSince = CurlMulti::Clock::now();
    const QScopedPointer<ProxyTurnWake, QScopedPointerDeleteLater> wake(new ProxyTurnWake);
    wake->expireAfter(m_options.idleLimit);
    const std::optional<ProxyTurn> turn =
        co_await m_settings.credentialWait().awaitTurn(m_account, m_credentials, m_token, *wake);
    if (!turn)
        throw DownloadTransportException(idleTimeoutText(m_options.idleLimit));
    co_return takeTurn(*turn);
}

void CurlTransfer::settleProbe(ProxyVerdict verdict)
{
    // A refusal counts for the run whoever meets it; the rest only from the one trying.
    if (m_account.isEmpty() || (!m_probe && verdict != ProxyVerdict::refused))
        return;
    m_settings.credentialWait().settle(m_account, verdict, m_probe);
    m_probe = false;
}

// What the ended hop says of the credentials (see ProxyExchange).
void CurlTransfer::judgeProxy(CURLcode code)
{
    if (m_proxy.isEmpty() || !m_exchange)
        return;
    long socksError = CURLPX_OK;
    if (m_proxy.startsWith("socks") && code == CURLE_PROXY)
        platform::libCurl().curl_easy_getinfo(m_easy, CURLINFO_PROXY_ERROR, &socksError);
    m_hopVerdict = m_exchange->hopEnded(socksError == CURLPX_USER_REJECTED || socksError == CURLPX_NO_AUTH);
    if (m_hopVerdict != ProxyExchange::Verdict::refused)
        return;
    m_refused = true;
    settleProbe(ProxyVerdict::refused);
}

QCoro::Task<bool> CurlTransfer::askProxyAgain()
{
    using Verdict = ProxyExchange::Verdict;
    const Verdict verdict = std::exchange(m_hopVerdict, Verdict::none);
    if ((verdict != Verdict::askAgain && verdict != Verdict::answerAfresh) || m_stopped || !m_multi)
        co_return false;
    if (verdict == Verdict::answerAfresh && !m_probe) {
        // A kept handle's new connection, or credentials taken before meeting a
        // challenge: one transfer of the run tries them again.
        m_settings.credentialWait().doubt(m_account);
        ProxyTurn turn = takeTurn(m_settings.credentialWait().claim(m_account, m_credentials));
        if (turn == ProxyTurn::wait)
            turn = co_await awaitProxyTurn();
        if (turn == ProxyTurn::refused) {
            m_refused = true;
            co_return false;
        }
        if (m_stopped || !m_multi)
            co_return false;
    }
    if (verdict == Verdict::answerAfresh && !m_fresh)
        renewEasy();
    co_return m_easy != nullptr;
}

// What every transfer sets alike; a kept handle still has it from its last one.
void CurlTransfer::setCommonOptions()
{
    const platform::CurlFunctions &curl = platform::libCurl();
    curl.curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Each redirect is vetted by the attempt and asked on this same handle,
    // so its connection stays for the next hop.
    curl.curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl.curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl.curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, &kOwnHeaders);
    curl.curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl.curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHead);
    curl.curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl.curl_easy_setopt(m_easy, CURLOPT_NOPROXY, "");
    // The proxy's answers come to the head callback too: a tunnel's 2xx
    // accepts the credentials before the server says anything.
    curl.curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 0L);
    curl.curl_easy_setopt(m_easy, CURLOPT_DEBUGFUNCTION, &CurlTransfer::onDebug);
    curl.curl_easy_setopt(m_easy, CURLOPT_PREREQFUNCTION, &CurlTransfer::onConnected);
    curl.curl_easy_setopt(m_easy, CURLOPT_SOCKOPTFUNCTION, &CurlTransfer::onSocket);
    curl.curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

// What one hop needs beyond that: the texts curl copies and the
// certificates it reads in place.
void CurlTransfer::setHopOptions()
{
    const platform::CurlFunctions &curl = platform::libCurl();
    curl.curl_easy_setopt(m_easy, CURLOPT_URL,
                          m_url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment).constData());
    curl.curl_easy_setopt(m_easy, CURLOPT_USERAGENT, m_options.userAgent ? address_policy::kUserAgent : nullptr);
    curl.curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error.data());
    curl.curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl.curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl.curl_easy_setopt(m_easy, CURLOPT_DEBUGDATA, this);
    curl.curl_easy_setopt(m_easy, CURLOPT_PREREQDATA, this);
    curl.curl_easy_setopt(m_easy, CURLOPT_SOCKOPTDATA, this);
    // Always explicit, so curl never takes a proxy or an exception from the environment.
    const curl_connection::ProxyChoice proxy = m_settings.proxy(m_proxySource, m_url);
    m_proxy = proxy.address;
    curl.curl_easy_setopt(m_easy, CURLOPT_PROXY, proxy.address.constData());
    // Only through an http proxy: what curl sends tells whether a request
    // to the proxy carried credentials (its debug output needs verbose on).
    curl.curl_easy_setopt(m_easy, CURLOPT_VERBOSE, long(proxy.address.startsWith("http:")));
    // More than one scheme: curl asks without credentials first and answers
    // the scheme the proxy offers, so a password never goes out as Basic
    // unless Basic is what was asked for. Without credentials of the
    // address, Windows' curl may answer NTLM or Negotiate with the current
    // logon (an empty user and password say so), as the system's proxy may need.
    // A SOCKS5 proxy logs in by its own rule and keeps curl's default: with
    // NTLM wanted, curl matches a kept connection by the HTTP proxy's user,
    // which a SOCKS one never has, and so reuses none.
    const bool http = proxy.address.startsWith("http:");
    const bool logon = proxy.user.isEmpty() && platform::kCurlProxyLogon && http;
    curl.curl_easy_setopt(m_easy, CURLOPT_PROXYAUTH,
                          long(!http   ? CURLAUTH_BASIC
                               : logon ? kLogonSchemes
                                       : kOfferedSchemes));
    curl.curl_easy_setopt(m_easy, CURLOPT_PROXYUSERNAME,
                          logon ? "" : (proxy.user.isEmpty() ? nullptr : proxy.user.constData()));
    curl.curl_easy_setopt(m_easy, CURLOPT_PROXYPASSWORD,
                          logon ? "" : (proxy.user.isEmpty() ? nullptr : proxy.password.constData()));
    // Only these certificates: curl's own bundle is not read.
    const curl_connection::TrustedCertificates &trusted = *m_trusted;
    curl.curl_easy_setopt(m_easy, CURLOPT_CAPATH, trusted.folder.isEmpty() ? nullptr : trusted.folder.constData());
    if (trusted.pem.isEmpty() || !curl.caBlob) {
        const QByteArray file = trusted.pem.isEmpty() ? QByteArray() : curl_connection::pemFile(trusted.pem);
        if (curl.caBlob)
            curl.curl_easy_setopt(m_easy, CURLOPT_CAINFO_BLOB, nullptr);
        curl.curl_easy_setopt(m_easy, CURLOPT_CAINFO, file.isEmpty() ? nullptr : file.constData());
        return;
    }
    curl_blob blob{const_cast<char *>(trusted.pem.constData()), size_t(trusted.pem.size()), CURL_BLOB_NOCOPY};
    curl.curl_easy_setopt(m_easy, CURLOPT_CAINFO, nullptr);
    curl.curl_easy_setopt(m_easy, CURLOPT_CAINFO_BLOB, &blob);
}

// Only the bounds: what the head says is read from curl afterwards.
size_t CurlTransfer::onHead(char *data, size_t, size_t length, void *self)
{
    CurlTransfer &transfer = *static_cast<CurlTransfer *>(self);
    transfer.m_lastData = CurlMulti::Clock::now();
    const QByteArrayView line = QByteArrayView(data, qsizetype(length)).trimmed();
    transfer.countHead(line, qint64(length));
    if (line.isEmpty())
        transfer.onHeadEnd();
    if (transfer.m_headBytes > kMaxHeadBytes || transfer.m_headFields > kMaxHeaderFields) {
        transfer.m_headTooLarge = true;
        return 0;
    }
    return length;
}

// A status line begins a head: the proxy's own answer (to a tunnel, or its
// challenge to a plain request) is bounded on its own, each answer anew;
// the server's heads (interim, final, trailers) together.
void CurlTransfer::countHead(QByteArrayView line, qint64 bytes)
{
    const bool statusLine = line.startsWith("HTTP/");
    if (statusLine) {
        const qsizetype space = line.indexOf(' ');
        const int status =
            space < 0
                ? 0
                : line.sliced(space + 1).first(std::min<qsizetype>(3, line.size() - space - 1)).toByteArray().toInt();
        const bool toProxy = m_exchange && m_exchange->request() != ProxyExchange::Request::origin;
        if (m_exchange)
            m_exchange->answered(status, line.startsWith("HTTP/1.0"));
        const bool proxyHead = toProxy && (m_exchange->request() == ProxyExchange::Request::tunnel || status == 407);
        if (proxyHead || m_proxyHead) {
            m_headBytes = 0;
            m_headFields = 0;
        }
        m_proxyHead = proxyHead;
    } else if (!line.isEmpty()) {
        ++m_headFields;
        if (m_proxyHead && m_exchange) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.first(std::max<qsizetype>(colon, 0)).trimmed().toByteArray().toLower();
            if ((name == "connection" || name == "proxy-connection")
                && line.sliced(colon + 1).toByteArray().toLower().contains("close"))
                m_exchange->closeAnnounced();
        }
    }
    m_headBytes += bytes;
}

int CurlTransfer::onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self)
{
    CurlTransfer &transfer = *static_cast<CurlTransfer *>(self);
    if (type != CURLINFO_HEADER_OUT || !transfer.m_exchange)
        return 0;
    const QByteArrayView head(data, qsizetype(size));
    // Inside a tunnel the requests go to the server; through an http proxy
    // without one, every request goes to the proxy.
    using Request = ProxyExchange::Request;
    const Request request = head.startsWith("CONNECT ")                        ? Request::tunnel
                            : transfer.m_url.scheme() == QLatin1String("http") ? Request::proxied
                                                                               : Request::origin;
    const QByteArray text = QByteArray::fromRawData(head.data(), head.size());
    const qsizetype field = text.indexOf("\nProxy-Authorization:");
    using Credentials = ProxyExchange::Credentials;
    const Credentials credentials = field < 0                                             ? Credentials::none
                                    : text.mid(field + 21).trimmed().startsWith("Basic ") ? Credentials::basic
                                                                                          : Credentials::answer;
    transfer.m_exchange->sent(request, credentials);
    return 0;
}

// A new connection (to the proxy, when there is one). A kept handle's is
// refused before it connects: the hop is asked again from a new handle
// once this transfer has its turn (see ProxyExchange).
int CurlTransfer::onSocket(void *self, curl_socket_t, curlsocktype purpose)
{
    CurlTransfer &transfer = *static_cast<CurlTransfer *>(self);
    if (purpose == CURLSOCKTYPE_IPCXN && transfer.m_exchange
        && transfer.m_exchange->connectionOpened(transfer.m_probe) == ProxyExchange::Verdict::heldBack)
        return CURL_SOCKOPT_ERROR;
    return CURL_SOCKOPT_OK;
}

// The connection is up, through the proxy (a SOCKS5 one says no more): it
// took the credentials. A plain request to an http proxy is not judged yet.
// The handshakes' bytes are behind: silence from here on is the answer's.
int CurlTransfer::onConnected(void *self, char *, char *, int, int)
{
    CurlTransfer &transfer = *static_cast<CurlTransfer *>(self);
    transfer.m_lastData = CurlMulti::Clock::now();
    if (transfer.m_exchange
        && transfer.m_exchange->connected(transfer.m_url.scheme() != QLatin1String("http")
                                          || !transfer.m_proxy.startsWith("http:"))
               == ProxyExchange::Verdict::accepted)
        transfer.settleProbe(ProxyVerdict::accepted);
    return CURL_PREREQFUNC_OK;
}

// The end of a head: the proxy let the request through when it opened the
// tunnel, or when this answer is the server's.
void CurlTransfer::onHeadEnd()
{
    if (m_exchange && m_exchange->headEnded() == ProxyExchange::Verdict::accepted)
        settleProbe(ProxyVerdict::accepted);
}

size_t CurlTransfer::onBody(char *data, size_t, size_t length, void *self)
{
    CurlTransfer &transfer = *static_cast<CurlTransfer *>(self);
    transfer.m_lastData = CurlMulti::Clock::now();
    transfer.m_bodyStarted = true;
    return transfer.m_sink->take(data, length) ? length : 0;
}

void CurlTransfer::onStop(CurlMulti::StopReason reason)
{
    if (m_stopped)
        return;
    const QString host = m_url.host();
    switch (reason) {
    case CurlMulti::StopReason::cancelled:
        m_stopped = std::make_exception_ptr(DownloadCancelledException());
        return;
    case CurlMulti::StopReason::closed:
        m_stopped = std::make_exception_ptr(DownloadException(
            QStringLiteral("Download from %1 was stopped: its connections were closed.").arg(host), false));
        return;
    case CurlMulti::StopReason::trickle:
        m_stopped = std::make_exception_ptr(DownloadTransportException(
            QStringLiteral("The reply from %1 came too slowly: bytes arrived, but no complete %2 in %3 seconds.")
                .arg(host, m_bodyStarted ? QStringLiteral("piece of the body") : QStringLiteral("header line"),
                     seconds(m_options.idleLimit))));
        return;
    case CurlMulti::StopReason::idle:
        m_stopped = std::make_exception_ptr(DownloadTransportException(idleTimeoutText(m_options.idleLimit)));
        return;
    }
}

QString CurlTransfer::proxyName() const
{
    const QUrl proxy(QString::fromLatin1(m_proxy));
    return proxy.port() < 0 ? proxy.host() : QStringLiteral("%1:%2").arg(proxy.host()).arg(proxy.port());
}

int CurlTransfer::status() const
{
    long code = 0;
    platform::libCurl().curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    return int(code);
}

std::optional<qint64> CurlTransfer::length() const
{
    curl_off_t length = -1;
    if (platform::libCurl().curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK
        || length < 0)
        return std::nullopt;
    return qint64(length);
}

std::optional<QByteArray> CurlTransfer::redirectTarget() const
{
    char *target = nullptr;
    if (platform::libCurl().curl_easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target)
        return std::nullopt;
    return QByteArray(target);
}

QList<QByteArray> CurlTransfer::fieldValues(const char *name) const
{
    QList<QByteArray> values;
    const auto header = platform::libCurl().curl_easy_header;
    if (!header)
        return values;
    curl_header *field = nullptr;
    for (size_t index = 0; header(m_easy, name, index, CURLH_HEADER, -1, &field) == CURLHE_OK; ++index) {
        values.append(QByteArray(field->value).trimmed());
        if (index + 1 >= field->amount)
            break;
    }
    return values;
}

QString CurlTransfer::failureText(CURLcode code) const
{
    const QString host = m_url.host();
    const QString detail = QString::fromUtf8(m_error.data()).trimmed();
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Host %1 not found.").arg(host);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("The proxy for %1 was not found.").arg(host);
    case CURLE_COULDNT_CONNECT:
        if (!m_proxy.isEmpty())
            return QStringLiteral("Could not connect to the proxy %1 for %2.").arg(proxyName(), host);
        return QStringLiteral("Could not connect to %1.").arg(host);
    case CURLE_GOT_NOTHING:
        return QStringLiteral("Download from %1 ended without an answer.").arg(host);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("The reply from %1 is not HTTP.").arg(host);
    case CURLE_PEER_FAILED_VERIFICATION: {
        // The chain is OpenSSL's to verify and has its code; the name is checked by curl afterwards.
        long result = 0;
        platform::libCurl().curl_easy_getinfo(m_easy, CURLINFO_SSL_VERIFYRESULT, &result);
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

} // namespace velmoro
