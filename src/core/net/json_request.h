#pragma once
// Shared request steps of every backend client: address building, headers,
// bodies, per-step time-outs and reply acceptance. Each client owns one
// JsonRequestClient and maps the failures below to its own exception.
//
// Failures, in the order a request meets them:
//   * TransportError      - time-out of a step, socket, TLS or HTTP protocol
//                           error, an address we refuse to talk to (plain
//                           http to a host that is not loopback, a redirect
//                           leaving the origin), a redirect loop, a body
//                           beyond maxReplyBytes, or a proxy refusing the
//                           credentials of its address (or asking for
//                           missing ones). Its
//                           message names only the failure and the host,
//                           never the query or the body.
//   * ReplyFormatError    - the body is not valid UTF-8 (callers let it pass).
//   * acceptJsonObject()  - status outside 200-299, body not JSON, JSON not an
//                           object: returned as a JsonObjectReply rejection so
//                           each client builds its own texts. Parsing goes
//                           through json_parse (depth and size bounds).
//
// Typical use in a client:
//   HttpReply raw;
//   try { raw = co_await m_http.get("/games", {{"userId", id}}); }
//   catch (const TransportError &e) { throw LauncherApiException(e.message()); }
//   const JsonObjectReply reply = acceptJsonObject(raw);
//   switch (reply.rejection) { ... }   // reply.object when none

#include "core/utils/json_parse.h"
#include "core/utils/velmoro_error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace velmoro {

class ReplyPipe;

// insecureAddress: at the open step the address itself, at the status step a redirect off the origin.
// tooLarge: the body passed JsonRequestClient::maxReplyBytes.
// proxyAuthentication: the proxy refused the credentials of its address, or asked for them and there were none.
enum class TransportFailureKind {
    timeout,
    socket,
    tls,
    protocol,
    insecureAddress,
    redirectLoop,
    tooLarge,
    proxyAuthentication
};
enum class RequestStep { open, status, body };

class TransportError : public VelmoroError {
public:
    TransportError(TransportFailureKind kind, RequestStep step, const QString &host);
    TransportFailureKind kind() const { return m_kind; }
    RequestStep step() const { return m_step; }
    QString host() const { return m_host; }

private:
    TransportFailureKind m_kind;
    RequestStep m_step;
    QString m_host;
};

// The text of a proxy that refused the credentials of its address, or asked
// for missing ones, on the way to `host`; file transfers give it too.
QString proxyRefusedText(const QString &host);

// A reply body that is not valid UTF-8.
class ReplyFormatError : public VelmoroError {
public:
    explicit ReplyFormatError(const QString &host);
};

// Query parameters in the order given. Inside a coroutine build them in a
// plain helper function: GCC 12 rejects a braced list there ("array used as
// initializer"). (names and values are percent-encoded,
// "+" included, so a token arrives exactly as sent).
using QueryItems = QList<QPair<QString, QString>>;

struct HttpReply {
    int status = 0;
    QByteArray body; // raw bytes, checked to be valid UTF-8: decode them where a text is needed
    QString host;    // host of the request, for messages
};

enum class ReplyRejection { none, badStatus, notJson, notObject };

struct JsonObjectReply {
    ReplyRejection rejection = ReplyRejection::none;
    int status = 0;
    QString parseError;            // fixed text naming the host, never a piece of the body (notJson)
    nlohmann::ordered_json object; // the reply object (none)
    bool ok() const { return rejection == ReplyRejection::none; }
};

// Status 200-299, then parse, then object.
JsonObjectReply acceptJsonObject(const HttpReply &reply);

// acceptJsonObject's parseError, for callers that read a body their own way.
QString replyNotJsonText(const QString &host, json_parse::Failure failure);

struct RequestOptions {
    // "accept: application/json" and "user-agent: VelmoroLauncher/1.0".
    bool standardHeaders = true;
};

class JsonRequestClient {
public:
    static constexpr qint64 maxReplyBytes = 32LL * 1024 * 1024;

    JsonRequestClient(QUrl baseUrl, std::chrono::milliseconds stepTimeout);
    ~JsonRequestClient();
    JsonRequestClient(const JsonRequestClient &) = delete;
    JsonRequestClient &operator=(const JsonRequestClient &) = delete;

    const QUrl &baseUrl() const { return m_baseUrl; }
    std::chrono::milliseconds stepTimeout() const { return m_stepTimeout; }
    // Made on first use: the first one costs the network stack's set-up, which
    // start-up need not pay before the first frame.
    QNetworkAccessManager &network();

    // The base address with the endpoint joined by address_policy::joinPath
    // (decoded text; it is percent-encoded here). The query is replaced when
    // items are given.
    QUrl requestUrl(const QString &endpoint, const QueryItems &query = {}) const;
    static QString encodeQuery(const QueryItems &query);

    // GET; without items the request has no query at all.
    QCoro::Task<HttpReply> get(QString endpoint, QueryItems query = {}, RequestOptions options = {});
    // UTF-8 JSON body, "content-type: application/json; charset=utf-8" and its length.
    QCoro::Task<HttpReply> postJson(QString endpoint, nlohmann::ordered_json body, RequestOptions options = {});
    // Any body with the given content type (multipart uploads, other encodings).
    QCoro::Task<HttpReply> postBytes(QString endpoint, QByteArray body, QByteArray contentType,
                                     RequestOptions options = {});
    // Full control: a prepared address (e.g. an absolute file address).
    QCoro::Task<HttpReply> send(QByteArray method, QUrl url, QByteArray body, QByteArray contentType,
                                RequestOptions options);
    // As postJson, but the body goes into `pipe` as it arrives (the reply's
    // body stays empty and is not checked here: the pipe's reader checks its
    // UTF-8), bounded by maxStreamedBytes instead: what a reply costs is what
    // the pipe holds and its reader keeps. The pipe is finished once the body
    // is complete, and failed when the request fails in any way.
    QCoro::Task<HttpReply> postJsonStreamed(QString endpoint, nlohmann::ordered_json body,
                                            std::shared_ptr<ReplyPipe> pipe, RequestOptions options = {});
    static constexpr qint64 maxStreamedBytes = 1024LL * 1024 * 1024;

private:
    QNetworkRequest prepare(const QUrl &url, const RequestOptions &options) const;
    QCoro::Task<HttpReply> exchange(QByteArray method, QUrl url, QByteArray body, QByteArray contentType,
                                    RequestOptions options, std::shared_ptr<ReplyPipe> pipe);

    QUrl m_baseUrl;
    std::chrono::milliseconds m_stepTimeout;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace velmoro
