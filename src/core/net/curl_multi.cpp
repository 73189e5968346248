#include "core/net/curl_multi.h"

#include "core/net/download_cancel_token.h"

#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <optional>

namespace velmoro {

// The notifiers of one socket curl asked us to watch.
class CurlMulti::SocketWatch : public QObject {
public:
    SocketWatch(CurlMulti &multi, curl_socket_t socket)
        : QObject(&multi)
        , m_read(qintptr(socket), QSocketNotifier::Read, this)
        , m_write(qintptr(socket), QSocketNotifier::Write, this)
    {
        m_read.setEnabled(false);
        m_write.setEnabled(false);
        connect(&m_read, &QSocketNotifier::activated, this, [&multi, socket] { multi.act(socket, CURL_CSELECT_IN); });
        connect(&m_write, &QSocketNotifier::activated, this, [&multi, socket] { multi.act(socket, CURL_CSELECT_OUT); });
    }

    void watch(int what)
    {
        m_read.setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        m_write.setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    }

private:
    QSocketNotifier m_read;
    QSocketNotifier m_write;
};

CurlMulti::CurlMulti()
{
    m_multi = platform::libCurl().curl_multi_init();
    m_share = platform::libCurl().curl_share_init();
    // Used from this thread only: no lock functions needed.
    platform::libCurl().curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    platform::libCurl().curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    platform::libCurl().curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    platform::libCurl().curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    platform::libCurl().curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    platform::libCurl().curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { sweepIdle(); });
}

CurlMulti::~CurlMulti()
{
    closeRunning();
    for (CURL *easy : m_idle)
        platform::libCurl().curl_easy_cleanup(easy);
    m_idle.clear();
    platform::libCurl().curl_multi_cleanup(m_multi);
    platform::libCurl().curl_share_cleanup(m_share);
}

// Ends, one by one, what is still running: those curl had finished with
// their own result, the others as closed. A done may resume its transfer's
// owner here, which then gives its handle back or finds start() refused.
// Running handles belong to their transfers, which clean them up.
void CurlMulti::closeRunning()
{
    m_closing = true;
    const std::vector<Ended> ended = std::exchange(m_ended, {});
    for (const Ended &one : ended) {
        const auto found = m_running.find(one.easy);
        if (found == m_running.end() || found.value().serial != one.serial || !found.value().ended)
            continue;
        const Done done = std::move(found.value().done);
        m_running.erase(found);
        if (done)
            done(one.result);
    }
    while (!m_running.isEmpty()) {
        const auto first = m_running.begin();
        CURL *easy = first.key();
        Running running = std::move(first.value());
        m_running.erase(first);
        if (!running.ended)
            platform::libCurl().curl_multi_remove_handle(m_multi, easy);
        if (running.watch.onStop)
            running.watch.onStop(StopReason::closed);
        if (running.done)
            running.done(CURLE_ABORTED_BY_CALLBACK);
    }
}

CURL *CurlMulti::takeEasy(bool &fresh)
{
    fresh = m_idle.empty();
    CURL *easy = nullptr;
    if (!fresh) {
        easy = m_idle.back();
        m_idle.pop_back();
        return easy;
    }
    return freshEasy();
}

CURL *CurlMulti::freshEasy()
{
    CURL *easy = platform::libCurl().curl_easy_init();
    if (easy)
        platform::libCurl().curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
    return easy;
}

void CurlMulti::giveEasy(CURL *easy)
{
    if (!easy)
        return;
    // A few kept are enough: as many as transfers run here at once.
    if (m_closing || m_idle.size() >= 32) {
        platform::libCurl().curl_easy_cleanup(easy);
        return;
    }
    m_idle.push_back(easy);
}

void CurlMulti::watchCancel(DownloadCancelToken &token)
{
    m_tokens.removeIf([](const QPointer<DownloadCancelToken> &known) { return known.isNull(); });
    for (const QPointer<DownloadCancelToken> &known : std::as_const(m_tokens))
        if (known.data() == &token)
            return;
    const QPointer<DownloadCancelToken> watched(&token);
    m_tokens.append(watched);
    // Queued: a cancel from another thread, or from inside a progress
    // callback, must not reach curl from there. A token with transfers here
    // is kept alive by them, so a gone one has none left to stop.
    connect(
        &token, &DownloadCancelToken::cancelRequested, this,
        [this, watched] {
            if (watched.isNull())
                return;
            std::vector<CURL *> cancelled;
            for (auto it = m_running.cbegin(); it != m_running.cend(); ++it)
                if (!it.value().ended && it.value().watch.token == watched.data())
                    cancelled.push_back(it.key());
            stopEach(cancelled, StopReason::cancelled);
        },
        Qt::QueuedConnection);
}

bool CurlMulti::start(CURL *easy, Done done, Watch watch)
{
    Q_ASSERT_X(thread() == QThread::currentThread(), "CurlMulti::start", "called from another thread");
    if (m_closing)
        return false;
    if (platform::libCurl().curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        applyAskedTimer();
        return false;
    }
    const bool watched = watch.lastData && watch.onStop;
    const Clock::time_point due = watched ? *watch.lastData + watch.limit : Clock::time_point();
    m_running.insert(easy, Running{std::move(done), std::move(watch), ++m_serial, false, {}});
    if (watched)
        armIdle(due);
    // Under way at once (a kept connection sends the request now) rather
    // than on the next turn of the loop; never from inside curl, as no
    // caller runs inside a curl callback.
    act(CURL_SOCKET_TIMEOUT, 0);
    return true;
}

void CurlMulti::stop(CURL *easy)
{
    const auto found = m_running.find(easy);
    if (found == m_running.end())
        return;
    const bool inCurl = !found.value().ended;
    m_running.erase(found);
    if (inCurl) {
        platform::libCurl().curl_multi_remove_handle(m_multi, easy);
        applyAskedTimer();
    }
}

int CurlMulti::onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *)
{
    auto &multi = *static_cast<CurlMulti *>(self);
    multi.m_socketUsers.insert(socket, easy);
    // A kept connection leaves the watch between two files and comes back
    // for the next one: its notifiers are silenced, not deleted. A number
    // curl reuses for a new socket gets the same watch.
    SocketWatch *&socketWatch = multi.m_watches[socket];
    if (what == CURL_POLL_REMOVE) {
        if (socketWatch)
            socketWatch->watch(CURL_POLL_NONE);
        return 0;
    }
    if (!socketWatch)
        socketWatch = new SocketWatch(multi, socket);
    socketWatch->watch(what);
    return 0;
}

int CurlMulti::onTimer(CURLM *, long timeoutMs, void *self)
{
    // Noted only: curl asks several times within one call (adding a
    // transfer asks for "now", running it for later), and the timer is set
    // once that call has returned.
    auto &multi = *static_cast<CurlMulti *>(self);
    multi.m_askedTimeout = timeoutMs;
    multi.m_timerAsked = true;
    return 0;
}

void CurlMulti::applyAskedTimer()
{
    if (!m_timerAsked)
        return;
    m_timerAsked = false;
    setTimer(m_askedTimeout);
}

void CurlMulti::setTimer(long timeoutMs)
{
    if (timeoutMs < 0) {
        if (m_timer.isActive())
            m_timer.stop();
        return;
    }
    const long wait = std::min<long>(timeoutMs, 24L * 3600 * 1000);
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(wait);
    // Asked again for about the moment already set: an early turn costs
    // curl nothing, setting the timer again costs every file.
    if (m_timer.isActive() && due >= m_timerDue && due - m_timerDue < std::chrono::milliseconds(1))
        return;
    m_timerDue = due;
    m_timer.start(int(wait));
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    if (events & CURL_CSELECT_IN) {
        // Noted before curl reads: a transfer whose callbacks then see
        // nothing got bytes that made no complete line.
        const auto user = m_socketUsers.constFind(socket);
        if (user != m_socketUsers.cend())
            if (const auto found = m_running.find(user.value()); found != m_running.end())
                found.value().bytesAt = Clock::now();
    }
    int running = 0;
    platform::libCurl().curl_multi_socket_action(m_multi, socket, events, &running);
    collectDone();
    // The wait curl asked for may already be served (a transfer started at
    // once asks for "now" first): a stale zero timer would cost a turn of
    // the loop per file.
    long timeoutMs = -1;
    if (platform::libCurl().curl_multi_timeout(m_multi, &timeoutMs) == CURLM_OK) {
        m_timerAsked = false;
        setTimer(timeoutMs);
    } else {
        applyAskedTimer();
    }
}

void CurlMulti::collectDone()
{
    int left = 0;
    while (CURLMsg *message = platform::libCurl().curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL *easy = message->easy_handle;
        const CURLcode result = message->data.result;
        if (m_running.contains(easy))
            end(easy, result);
        else
            platform::libCurl().curl_multi_remove_handle(m_multi, easy);
    }
}

// Out of curl now; its done runs from the event loop. All ends of a turn
// share one posted call.
void CurlMulti::end(CURL *easy, CURLcode result)
{
    const auto found = m_running.find(easy);
    if (found == m_running.end() || found.value().ended)
        return;
    platform::libCurl().curl_multi_remove_handle(m_multi, easy);
    found.value().ended = true;
    m_ended.push_back(Ended{easy, found.value().serial, result});
    if (!m_deliveryPosted) {
        m_deliveryPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { deliver(); }, Qt::QueuedConnection);
    }
}

void CurlMulti::deliver()
{
    m_deliveryPosted = false;
    const std::vector<Ended> ended = std::exchange(m_ended, {});
    // A done may end the owner, and this multi with it.
    const QPointer<CurlMulti> alive(this);
    for (const Ended &one : ended) {
        if (alive.isNull())
            return;
        const auto found = m_running.find(one.easy);
        if (found == m_running.end() || found.value().serial != one.serial || !found.value().ended)
            continue; // stopped meanwhile
        const Done done = std::move(found.value().done);
        m_running.erase(found);
        if (done)
            done(one.result);
    }
}

// Each transfer first learns why, then ends.
void CurlMulti::stopEach(const std::vector<CURL *> &easies, StopReason reason)
{
    for (CURL *easy : easies) {
        const auto found = m_running.constFind(easy);
        if (found == m_running.cend() || found.value().ended)
            continue;
        if (const std::function<void(StopReason)> onStop = found.value().watch.onStop)
            onStop(reason);
        end(easy, CURLE_ABORTED_BY_CALLBACK);
    }
    applyAskedTimer();
}

// The timer is only ever moved earlier here; a sweep moves it on.
void CurlMulti::armIdle(Clock::time_point due)
{
    if (m_idleTimer.isActive() && m_idleDue <= due)
        return;
    m_idleDue = due;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    m_idleTimer.start(std::max(wait, std::chrono::milliseconds(0)) + std::chrono::milliseconds(1));
}

void CurlMulti::sweepIdle()
{
    const Clock::time_point now = Clock::now();
    std::vector<CURL *> quiet;
    std::vector<CURL *> trickling;
    std::optional<Clock::time_point> next;
    for (auto it = m_running.cbegin(); it != m_running.cend(); ++it) {
        const Watch &watch = it.value().watch;
        if (it.value().ended || !watch.lastData || !watch.onStop)
            continue;
        const Clock::time_point due = *watch.lastData + watch.limit;
        // A trickle is bytes that kept coming; a few right after the last
        // data (a TLS session ticket after the handshake) leave silence.
        if (due <= now)
            (it.value().bytesAt > *watch.lastData + watch.limit / 2 ? trickling : quiet).push_back(it.key());
        else if (!next || due < *next)
            next = due;
    }
    if (next)
        armIdle(*next);
    stopEach(quiet, StopReason::idle);
    stopEach(trickling, StopReason::trickle);
}

} // namespace velmoro
