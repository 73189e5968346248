#pragma once
// libcurl's multi interface driven by one thread's Qt event loop: sockets
// watched by QSocketNotifier, curl's timer by a QTimer. The transfers of one
// multi share its connection cache and, through a share handle, DNS answers
// and TLS sessions. One multi per transfer context (so one per download
// thread), made in and used from that thread only.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "platform/curl_functions.h"

#include <chrono>
#include <functional>
#include <vector>

namespace velmoro {

class DownloadCancelToken;

class CurlMulti : public QObject {
public:
    using Done = std::function<void(CURLcode)>;
    using Clock = std::chrono::steady_clock;

    // Why Qt's side ended a transfer: silence; bytes that kept arriving
    // (into the second half of the limit) but made no line or body (a head
    // sent slower than the limit); a cancel; the multi itself going away.
    enum class StopReason { idle, trickle, cancelled, closed };

    // What ends a running transfer from Qt's side: silence (`*lastData` is
    // `limit` or more in the past) or a cancel of `token`. `onStop` records
    // why, from Qt's side and never inside curl; the multi then ends the
    // transfer and its `done` follows with CURLE_ABORTED_BY_CALLBACK.
    // One timer and one connection per token serve every transfer, so the
    // callbacks need only note when data came.
    struct Watch {
        const Clock::time_point *lastData = nullptr; // null: not watched for silence
        std::chrono::milliseconds limit{0};
        const DownloadCancelToken *token = nullptr; // see watchCancel
        std::function<void(StopReason)> onStop;
    };

    CurlMulti();
    // Every transfer still running ends here, with StopReason::closed and
    // its done, rather than never.
    ~CurlMulti() override;
    CurlMulti(const CurlMulti &) = delete;
    CurlMulti &operator=(const CurlMulti &) = delete;

    // An easy handle with the share set. A kept one is reused as its last
    // transfer left it (its buffers and options), so `fresh` says whether
    // the options every transfer sets alike still need setting.
    CURL *takeEasy(bool &fresh);
    // A new handle with the share set, never a kept one.
    CURL *freshEasy();
    // Back for reuse; `easy` must not be running.
    void giveEasy(CURL *easy);

    // Lets transfers of `token` be stopped by its cancel; call before
    // checking the token, so a cancel cannot fall between the two.
    void watchCancel(DownloadCancelToken &token);

    // Starts `easy`. `done` runs once, from this thread's event loop (never
    // inside curl nor inside start()), unless stop() comes first. False: not
    // started (or the multi is closing). Never to be called from inside a
    // curl callback.
    bool start(CURL *easy, Done done, Watch watch);
    // Ends a running transfer at once, without its `done`.
    void stop(CURL *easy);

private:
    class SocketWatch;
    struct Running {
        Done done;
        Watch watch;
        quint64 serial = 0;        // tells this transfer from a later one of the same handle
        bool ended = false;        // out of curl, its done queued
        Clock::time_point bytesAt; // when its socket last had bytes to read
    };
    struct Ended {
        CURL *easy;
        quint64 serial;
        CURLcode result;
    };

    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *unused);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);
    void setTimer(long timeoutMs);
    void act(curl_socket_t socket, int events);
    void collectDone();
    void end(CURL *easy, CURLcode result);
    void deliver();
    void stopEach(const std::vector<CURL *> &easies, StopReason reason);
    void applyAskedTimer();
    void armIdle(Clock::time_point due);
    void sweepIdle();
    void closeRunning();

    CURLM *m_multi = nullptr;
    CURLSH *m_share = nullptr;
    QTimer m_timer;
    Clock::time_point m_timerDue;
    QTimer m_idleTimer;
    Clock::time_point m_idleDue;
    QHash<CURL *, Running> m_running;
    QHash<curl_socket_t, SocketWatch *> m_watches; // owned as children
    QHash<curl_socket_t, CURL *> m_socketUsers;    // the transfer curl last watched it for
    std::vector<CURL *> m_idle;
    long m_askedTimeout = -1; // curl's last wish, applied once its call returns
    bool m_timerAsked = false;
    std::vector<Ended> m_ended; // done callbacks not yet run
    bool m_deliveryPosted = false;
    quint64 m_serial = 0;
    bool m_closing = false;
    QList<QPointer<DownloadCancelToken>> m_tokens; // connected to
};

} // namespace velmoro
