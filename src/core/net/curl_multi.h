#pragma once
// libcurl's multi interface driven by one thread's Qt event loop: sockets
// watched by QSocketNotifier, curl's timer by a QTimer. The transfers of one
// multi share its connection cache and, through a share handle, DNS answers
// and TLS sessions. One multi per owner (a network manager, so one per
// download thread), made in and used from the owner's thread only.

#include <QHash>
#include <QObject>
#include <QTimer>

#include "platform/curl_functions.h"

#include <chrono>
#include <functional>
#include <vector>

namespace velmoro {

class CurlMulti : public QObject {
public:
    using Done = std::function<void(CURLcode)>;
    using Clock = std::chrono::steady_clock;

    // A running transfer's guard against silence: `onIdle` runs (from Qt's
    // side, never inside curl) once `*lastData` is `limit` or more in the
    // past. One timer per multi serves every transfer, so the callbacks
    // need only note when data came.
    struct IdleWatch {
        const Clock::time_point *lastData = nullptr;
        std::chrono::milliseconds limit{0};
        std::function<void()> onIdle;
    };

    explicit CurlMulti(QObject *owner);
    ~CurlMulti() override;
    CurlMulti(const CurlMulti &) = delete;
    CurlMulti &operator=(const CurlMulti &) = delete;

    // The multi kept for `owner`, made on first use.
    static CurlMulti &of(QObject &owner);

    // An easy handle with no options but the share; kept ones are reused,
    // so their buffers are not allocated again for every file.
    CURL *takeEasy();
    // Back for reuse; `easy` must not be running.
    void giveEasy(CURL *easy);

    // Starts `easy`. `done` runs once, never inside a curl callback, unless
    // stop() comes first; it may run before start() returns. False: not
    // started. Never to be called from inside a curl callback. `idle` may
    // be empty (no lastData): then nothing watches the transfer for silence.
    bool start(CURL *easy, Done done, IdleWatch idle);
    // Ends a running transfer at once, without its `done`.
    void stop(CURL *easy);

private:
    class SocketWatch;
    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *unused);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);
    void setTimer(long timeoutMs);
    void act(curl_socket_t socket, int events);
    void collectDone();
    void armIdle(Clock::time_point due);
    void sweepIdle();

    struct Running {
        Done done;
        IdleWatch idle;
    };

    CURLM *m_multi = nullptr;
    CURLSH *m_share = nullptr;
    QTimer m_timer;
    QTimer m_idleTimer;
    Clock::time_point m_idleDue;
    QHash<CURL *, Running> m_running;
    QHash<curl_socket_t, SocketWatch *> m_watches; // owned as children
    std::vector<CURL *> m_idle;
};

} // namespace velmoro
