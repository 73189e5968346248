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

#include <functional>
#include <vector>

namespace velmoro {

class CurlMulti : public QObject {
public:
    using Done = std::function<void(CURLcode)>;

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
    // started. Never to be called from inside a curl callback.
    bool start(CURL *easy, Done done);
    // Ends a running transfer at once, without its `done`.
    void stop(CURL *easy);

private:
    class SocketWatch;
    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *unused);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);
    void setTimer(long timeoutMs);
    void act(curl_socket_t socket, int events);
    void collectDone();

    CURLM *m_multi = nullptr;
    CURLSH *m_share = nullptr;
    QTimer m_timer;
    QHash<CURL *, Done> m_running;
    QHash<curl_socket_t, SocketWatch *> m_watches; // owned as children
    std::vector<CURL *> m_idle;
};

} // namespace velmoro
