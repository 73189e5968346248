#pragma once
// One download attempt's transfer on libcurl: an easy handle of the
// thread's multi, the options of each hop, the awaitable end of a hop and
// what curl read of the answer (status, length, redirect target, fields).
// The head callback only keeps the head within its bounds; the body goes
// to a sink.

#include "core/net/curl_connection.h"
#include "core/net/curl_multi.h"
#include "core/net/proxy_credential_wait.h"
#include "core/net/proxy_exchange.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <array>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace velmoro {

class DownloadCancelToken;
class TransferContext;

// Takes the body bytes of a hop, from inside curl: never throws.
class BodySink {
public:
    virtual ~BodySink() = default;
    // False ends the hop (curl then reports a write error).
    virtual bool take(const char *data, size_t size) = 0;
};

class CurlTransfer {
public:
    struct Options {
        std::chrono::milliseconds idleLimit{20000};
        bool userAgent = true; // the update package goes without a header of ours
    };

    CurlTransfer(TransferContext &context, curl_connection::RunSettings &settings, DownloadCancelToken &token,
                 Options options);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    // The awaitable end of a started hop: curl's result.
    struct End {
        CurlTransfer *transfer;
        bool await_ready() const noexcept { return transfer->m_ended; }
        void await_suspend(std::coroutine_handle<> waiting) const noexcept { transfer->m_waiting = waiting; }
        CURLcode await_resume() const noexcept
        {
            transfer->m_ended = false; // ready for the next hop
            return transfer->m_result;
        }
    };

    // Starts a hop to `url`, the bytes of its body to `sink`; a hop on the
    // same handle reuses the connection the last one left open. Throws when
    // it cannot start.
    End start(const QUrl &url, BodySink &sink);

    // Whether this transfer may go through the proxy of `url` now (see
    // ProxyCredentialWait); on probe it tries the account's credentials for
    // the run, from a new handle. Call before the first hop.
    ProxyTurn claimProxy(const QUrl &url);
    // After a wait: the turn once the other transfer's try has ended. The
    // wait counts against the idle limit, into the first hop too, and
    // throws its time-out.
    QCoro::Task<ProxyTurn> awaitProxyTurn();
    // The proxy refused the credentials of its address for good, or asked
    // for missing ones.
    bool proxyRefused() const { return m_refused; }
    // The hop ended on a proxy challenge that asking again may answer, or
    // was held back (see ProxyExchange): readies the handle for the same
    // hop again, renewed when it is to be answered afresh. Once the account was
    // accepted, a transfer that is not trying the credentials first waits
    // for its turn, so the account is tried by one transfer of the run
    // again. False: the hop stands as it ended.
    QCoro::Task<bool> askProxyAgain();
    // Whether askProxyAgain() may ask at all: most hops need no wait for it.
    bool proxyMayAskAgain() const
    {
        return m_hopVerdict == ProxyExchange::Verdict::askAgain || m_hopVerdict == ProxyExchange::Verdict::answerAfresh;
    }

    // Why Qt's side ended the hop (silence, a cancel, the context closing); null when it did not.
    std::exception_ptr stopped() const { return m_stopped; }
    bool headTooLarge() const { return m_headTooLarge; }
    // The head too large was the proxy's own answer.
    bool proxyHeadTooLarge() const { return m_headTooLarge && m_proxyHead; }
    // The proxy as texts name it: its host and port, never its credentials.
    QString proxyName() const;
    // The answer as curl read it, the last of its heads.
    int status() const;
    std::optional<qint64> length() const; // none: not declared
    // curl's reading of the Location: raw text when curl could not parse it.
    std::optional<QByteArray> redirectTarget() const;
    QList<QByteArray> fieldValues(const char *name) const; // every value of a field, in order
    // The text of a hop that ended without a usable answer; names the host only.
    QString failureText(CURLcode code) const;
    // The curl error text of the last hop.
    QByteArrayView errorText() const { return QByteArrayView(m_error.data()); }
    CURL *handle() const { return m_easy; }

private:
    static size_t onHead(char *data, size_t, size_t length, void *self);
    static size_t onBody(char *data, size_t, size_t length, void *self);
    void setCommonOptions();
    void setHopOptions();
    static int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self);
    static int onConnected(void *self, char *, char *, int, int);
    static int onSocket(void *self, curl_socket_t, curlsocktype purpose);
    void onStop(CurlMulti::StopReason reason);
    void countHead(QByteArrayView line, qint64 bytes);
    void onHeadEnd();
    void judgeProxy(CURLcode code);
    void settleProbe(ProxyVerdict verdict);
    ProxyTurn takeTurn(ProxyTurn turn);
    void renewEasy();

    QPointer<CurlMulti> m_multi;
    curl_connection::RunSettings &m_settings;
    const QNetworkAccessManager *m_proxySource;
    DownloadCancelToken &m_token;
    Options m_options;
    std::shared_ptr<const curl_connection::TrustedCertificates> m_trusted;
    CURL *m_easy = nullptr;
    bool m_fresh = true;
    QUrl m_url;
    QByteArray m_proxy; // this hop's, empty when none
    // The proxy account of the first hop, and how its credentials fare.
    QByteArray m_account;
    bool m_credentials = false;
    bool m_probe = false; // this transfer tries them for the run
    bool m_refused = false;
    std::optional<ProxyExchange> m_exchange; // through a proxy with an account
    ProxyExchange::Verdict m_hopVerdict = ProxyExchange::Verdict::none;
    BodySink *m_sink = nullptr;
    CurlMulti::Clock::time_point m_lastData;
    std::optional<CurlMulti::Clock::time_point> m_quietSince; // a wait for the proxy began
    bool m_bodyStarted = false;
    // Each hop's heads are bounded on their own: the proxy's answer, then the server's.
    qint64 m_headBytes = 0;
    int m_headFields = 0;
    bool m_proxyHead = false; // the head being read is the proxy's
    bool m_headTooLarge = false;
    std::exception_ptr m_stopped;
    std::array<char, CURL_ERROR_SIZE> m_error{};
    std::coroutine_handle<> m_waiting;
    CURLcode m_result = CURLE_OK;
    bool m_ended = false;
};

} // namespace velmoro
