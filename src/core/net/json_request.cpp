/*
 * Sends HTTP requests to a base address and gives back the status and body, or an exception saying
 * which step failed and why. The public request methods build the address and body, then meet in
 * exchange, which issues the request and waits for it phase by phase through a ReplyStepWatcher. A
 * body is either collected whole and checked as UTF-8, or passed on through a ReplyPipe while it
 * arrives. An HTTP error status is an ordinary result here; acceptJsonObject later turns it into a
 * rejection. Error texts name the host and never the full address.
 */
#include "core/net/json_request.h"

#include "core/net/address_policy.h"
#include "core/net/network_manager.h"
#include "core/net/reply_pipe.h"
#include "core/net/reply_step_watcher.h"
#include "core/utils/json_parse.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QUtf8StringView>

namespace velmoro {

namespace {

// The step changes the text only for a timeout and for a refused address; the other kinds read the
// same wherever they happen.
QString transportText(TransportFailureKind kind, RequestStep step, const QString &host)
{
    switch (kind) {
    case TransportFailureKind::timeout:
        switch (step) {
        case RequestStep::open:
            return QStringLiteral("Connection to %1 timed out.").arg(host);
        case RequestStep::status:
            return QStringLiteral("%1 did not answer in time.").arg(host);
        case RequestStep::body:
            return QStringLiteral("Reading the reply of %1 timed out.").arg(host);
        }
        break;
    case TransportFailureKind::socket:
        return QStringLiteral("Could not reach %1.").arg(host);
    case TransportFailureKind::tls:
        return QStringLiteral("Secure connection to %1 failed.").arg(host);
    case TransportFailureKind::protocol:
        return QStringLiteral("%1 sent an invalid HTTP reply.").arg(host);
    case TransportFailureKind::insecureAddress:
        // exchange reports the open step when the requested address itself is not allowed, before
        // anything is sent. Any other step means a redirect was refused on the way.
        if (step == RequestStep::open)
            return QStringLiteral("Refusing an unencrypted connection to %1.").arg(host);
        return QStringLiteral("Refusing a redirect from %1 to another address.").arg(host);
    case TransportFailureKind::redirectLoop:
        return QStringLiteral("Redirects from %1 could not be followed (a loop, or too many).").arg(host);
    case TransportFailureKind::tooLarge:
        return QStringLiteral("The reply of %1 was too large.").arg(host);
    case TransportFailureKind::proxyAuthentication:
        return proxyRefusedText(host);
    }
    return QStringLiteral("Request to %1 failed.").arg(host);
}

TransportFailureKind classify(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return TransportFailureKind::tls;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return TransportFailureKind::protocol;
    case QNetworkReply::TooManyRedirectsError:
        return TransportFailureKind::redirectLoop;
    case QNetworkReply::InsecureRedirectError:
        return TransportFailureKind::insecureAddress;
    case QNetworkReply::TimeoutError:
        return TransportFailureKind::timeout;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return TransportFailureKind::proxyAuthentication;
    default:
        // Whatever is not named above, such as a refused connection or an unknown host, reads as
        // "Could not reach".
        return TransportFailureKind::socket;
    }
}

// Errors Qt derives from the HTTP status itself: the status is what counts.
bool isStatusError(QNetworkReply::NetworkError error)
{
    // These are Qt's own error numbers, not HTTP statuses: a 404 answer gives
    // ContentNotFoundError, which is 203, and a 503 gives ServiceUnavailableError, which is 403.
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

// Names the step that was still under way: a reply that ended in phase started had not been sent
// yet, so opening is what failed.
RequestStep stepOf(ReplyStepWatcher::Phase phase)
{
    switch (phase) {
    case ReplyStepWatcher::Phase::started:
        return RequestStep::open;
    case ReplyStepWatcher::Phase::sent:
        return RequestStep::status;
    default:
        return RequestStep::body;
    }
}

} // namespace

TransportError::TransportError(TransportFailureKind kind, RequestStep step, const QString &host)
    : VelmoroError(transportText(kind, step, host))
    , m_kind(kind)
    , m_step(step)
    , m_host(host)
{}

QString proxyRefusedText(const QString &host)
{
    return QStringLiteral("The proxy refused the connection to %1: its user name or password is missing or wrong.")
        .arg(host);
}

ReplyFormatError::ReplyFormatError(const QString &host)
    : VelmoroError(QStringLiteral("FormatException: the reply of %1 is not valid UTF-8.").arg(host))
{}

JsonObjectReply acceptJsonObject(const HttpReply &reply)
{
    JsonObjectReply result;
    result.status = reply.status;
    // The status is judged before the body is parsed, so an HTML page sent with a 502 is rejected
    // as badStatus and not as notJson.
    if (reply.status < 200 || reply.status > 299) {
        result.rejection = ReplyRejection::badStatus;
        return result;
    }
    auto parsed = json_parse::parse(reply.body, JsonRequestClient::maxReplyBytes);
    if (!parsed.ok()) {
        // A fixed text: the parser's own message quotes the reply, which may hold tokens.
        result.rejection = ReplyRejection::notJson;
        result.parseError = replyNotJsonText(reply.host, parsed.failure);
        return result;
    }
    nlohmann::ordered_json value = std::move(parsed.value);
    // Valid JSON is not enough: a reply of [1,2] or null parses well and is still rejected here.
    if (!value.is_object()) {
        result.rejection = ReplyRejection::notObject;
        return result;
    }
    result.object = std::move(value);
    return result;
}

QString replyNotJsonText(const QString &host, json_parse::Failure failure)
{
    return QStringLiteral("FormatException: the reply of %1 %2.").arg(host, json_parse::failurePhrase(failure));
}

JsonRequestClient::JsonRequestClient(QUrl baseUrl, std::chrono::milliseconds stepTimeout)
    : m_baseUrl(std::move(baseUrl))
    , m_stepTimeout(stepTimeout)
{}

JsonRequestClient::~JsonRequestClient() = default;

// Proxy credentials need nothing here: for https Qt's tunnel answers a 407
// once with the user and password of the proxy's address (the proxy factory
// takes them from https_proxy), and a refusal ends the reply with
// ProxyAuthenticationRequiredError. The manager's proxyAuthenticationRequired
// comes only after that answer was refused, or when the address has none:
// answering it would send refused credentials again, so it stays unanswered.
QNetworkAccessManager &JsonRequestClient::network()
{
    // Made at the first request and then kept, so later requests can reuse its connections. A
    // QNetworkAccessManager belongs to the thread that creates it, so the requests of one client
    // must stay on that thread.
    if (!m_network)
        m_network = std::make_unique<NetworkManager>();
    return *m_network;
}

QString JsonRequestClient::encodeQuery(const QueryItems &query)
{
    // Names and values are encoded apart, before the separators go in, so a separator inside a
    // value cannot split it: the pair q, "a&b c" becomes q=a%26b%20c.
    QByteArray encoded;
    for (const auto &[name, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return QString::fromLatin1(encoded);
}

QUrl JsonRequestClient::requestUrl(const QString &endpoint, const QueryItems &query) const
{
    QUrl url = address_policy::withJoinedPath(m_baseUrl, endpoint);
    // An empty query leaves the address as withJoinedPath built it. StrictMode fits because the
    // text is already percent-encoded.
    if (!query.isEmpty())
        url.setQuery(encodeQuery(query), QUrl::StrictMode);
    return url;
}

QNetworkRequest JsonRequestClient::prepare(const QUrl &url, const RequestOptions &options) const
{
    QNetworkRequest request(url);
    // Without the standard headers, Accept and the launcher's user agent are left out, but
    // prepareRequest still applies its settings.
    if (options.standardHeaders) {
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("User-Agent", address_policy::kUserAgent);
    }
    address_policy::prepareRequest(request);
    return request;
}

QCoro::Task<HttpReply> JsonRequestClient::get(QString endpoint, QueryItems query, RequestOptions options)
{
    QUrl url = requestUrl(endpoint, query);
    // A null query removes the query part altogether, so a GET without items ends at its path even
    // if the joined address carried a query. The POST methods do not do this.
    if (query.isEmpty())
        url.setQuery(QString());
    co_return co_await send("GET", url, {}, {}, options);
}

QCoro::Task<HttpReply> JsonRequestClient::postJson(QString endpoint, nlohmann::ordered_json body,
                                                   RequestOptions options)
{
    // dump throws on a string that is not valid UTF-8, so such a body ends the task before a
    // request is made.
    const std::string text = body.dump();
    co_return co_await send("POST", requestUrl(endpoint), QByteArray(text.data(), qsizetype(text.size())),
                            "application/json; charset=utf-8", options);
}

QCoro::Task<HttpReply> JsonRequestClient::postBytes(QString endpoint, QByteArray body, QByteArray contentType,
                                                    RequestOptions options)
{
    co_return co_await send("POST", requestUrl(endpoint), std::move(body), std::move(contentType), options);
}

namespace {

QNetworkReply *issue(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &method,
                     const QByteArray &body, const QByteArray &contentType)
{
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    // Set for an empty body too, so a POST without content still declares a length of 0. A GET
    // ignores the body.
    if (method != "GET")
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    return method == "GET" ? network.get(request) : network.sendCustomRequest(request, method, body);
}

// What the watcher stopped the reply for: a redirect refused or looping, a body over the bound.
void throwForWatchedEnd(const ReplyStepWatcher &watcher, const QString &host)
{
    if (watcher.redirectRefused())
        throw TransportError(TransportFailureKind::insecureAddress, RequestStep::status, host);
    if (watcher.tooManyRedirects())
        throw TransportError(TransportFailureKind::redirectLoop, RequestStep::status, host);
    if (watcher.tooLarge())
        throw TransportError(TransportFailureKind::tooLarge, RequestStep::body, host);
}

// The HTTP status of a finished reply; a transport failure, or an end
// without a real answer, throws.
int answeredStatus(QNetworkReply &reply, const ReplyStepWatcher &watcher, const QString &host)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply.error();
    // An HTTP error answer passes: a 404 has a valid status and a status error, and is returned as
    // 404. A connection lost after a 200 head has a status too, but its error is no status error,
    // so it throws for the body step. Without a status, the watcher's phase tells the step.
    if (error != QNetworkReply::NoError && !(status.isValid() && isStatusError(error)))
        throw TransportError(classify(error), status.isValid() ? RequestStep::body : stepOf(watcher.phaseAtFinish()),
                             host);
    // Qt leaves its placeholder 100 when a reply ends before any answer; Qt
    // 6.4 does so on a redirect chain of a few hops (a loop among them).
    if (status.isValid() && status.toInt() < 200 && address_policy::followedRedirects(&reply) > 0)
        throw TransportError(TransportFailureKind::redirectLoop, RequestStep::status, host);
    // No error and still no final status, so what came was not a usable HTTP answer.
    if (!status.isValid() || status.toInt() < 200)
        throw TransportError(TransportFailureKind::protocol, RequestStep::status, host);
    return status.toInt();
}

HttpReply answer(int status, QByteArray body, const QString &host)
{
    HttpReply result;
    result.status = status;
    result.body = std::move(body);
    result.host = host;
    // Checked whatever the status, so an error page in another encoding throws here and its status
    // is lost to the caller. An empty body passes.
    if (!QUtf8StringView(result.body).isValidUtf8())
        throw ReplyFormatError(host);
    return result;
}

} // namespace

QCoro::Task<HttpReply> JsonRequestClient::send(QByteArray method, QUrl url, QByteArray body, QByteArray contentType,
                                               RequestOptions options)
{
    // No pipe: the body is collected and returned in the reply.
    co_return co_await exchange(std::move(method), std::move(url), std::move(body), std::move(contentType), options,
                                nullptr);
}

QCoro::Task<HttpReply> JsonRequestClient::postJsonStreamed(QString endpoint, nlohmann::ordered_json body,
                                                           std::shared_ptr<ReplyPipe> pipe, RequestOptions options)
{
    const std::string text = body.dump();
    co_return co_await exchange("POST", requestUrl(endpoint), QByteArray(text.data(), qsizetype(text.size())),
                                "application/json; charset=utf-8", options, std::move(pipe));
}

QCoro::Task<HttpReply> JsonRequestClient::exchange(QByteArray method, QUrl url, QByteArray body, QByteArray contentType,
                                                   RequestOptions options, std::shared_ptr<ReplyPipe> pipe)
{
    const QString host = url.host();
    // Whatever ends the request before its body is complete ends the pipe's reader too.
    bool complete = false;
    // Runs on each early exit, exceptions included, so a reader waiting on the pipe is not left
    // without an end. Setting complete disarms it.
    const auto ending = qScopeGuard([&pipe, &complete] {
        if (pipe && !complete)
            pipe->fail();
    });
    if (!address_policy::isAllowed(url))
        throw TransportError(TransportFailureKind::insecureAddress, RequestStep::open, host);

    // A QPointer, because the manager owns its replies and may be destroyed while this coroutine
    // is suspended; the pointer then turns null instead of dangling.
    QPointer<QNetworkReply> reply = issue(network(), prepare(url, options), method, body, contentType);
    // Declared before the watcher and so run after the watcher is gone: the abort of a timed-out
    // reply no longer reaches it. deleteLater is used because this coroutine may be resumed from
    // within one of the reply's own signals.
    const auto cleanup = qScopeGuard([&reply] {
        if (!reply)
            return;
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    });
    // The bound on the body depends on where it goes: a streamed one has its own limit.
    ReplyStepWatcher watcher(reply, pipe ? maxStreamedBytes : maxReplyBytes, pipe);

    using Phase = ReplyStepWatcher::Phase;
    // Each phase is paired with the step to blame when it does not come in time: a wait for
    // headers that runs out is reported as the status step. Each wait is given the full step
    // timeout, so a slow connection does not use up the time for the answer.
    const std::pair<Phase, RequestStep> steps[] = {
        {Phase::sent, RequestStep::open}, {Phase::headers, RequestStep::status}, {Phase::finished, RequestStep::body}};
    for (const auto &[phase, step] : steps) {
        if (!co_await watcher.waitFor(phase, m_stepTimeout))
            throw TransportError(TransportFailureKind::timeout, step, host);
    }
    if (!reply)
        throw TransportError(TransportFailureKind::socket, RequestStep::body, host);
    // Before answeredStatus, because a reply the watcher stopped also carries an error of its own,
    // which would hide the real reason behind a more general one.
    throwForWatchedEnd(watcher, host);
    const int status = answeredStatus(*reply, watcher, host);
    if (!pipe)
        co_return answer(status, watcher.takeBody(), host);
    // The order matters: the bytes still held by the watcher go in before the pipe is finished,
    // and complete is set last, so a throw in either call still fails the pipe.
    watcher.flushToPipe();
    pipe->finish();
    complete = true;
    // The body stays empty, as its bytes went through the pipe, and they get no UTF-8 check here.
    // A 500 also ends this way with the pipe finished, so the caller must look at the status.
    HttpReply streamed;
    streamed.status = status;
    streamed.host = host;
    co_return streamed;
}

} // namespace velmoro
