#include "core/net/reply_step_watcher.h"

#include "core/net/address_policy.h"
#include "core/net/reply_pipe.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <utility>

namespace velmoro {

namespace {
constexpr qint64 kReadBuffer = 256 * 1024;
}

ReplyStepWatcher::ReplyStepWatcher(QNetworkReply *reply, qint64 maxBytes, std::shared_ptr<ReplyPipe> pipe)
    : m_reply(reply)
    , m_maxBytes(maxBytes)
    , m_pipe(std::move(pipe))
{
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, &ReplyStepWatcher::wake);
    connect(reply, &QNetworkReply::requestSent, this, [this] { advance(Phase::sent); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (m_reply && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            reserveBody();
            advance(Phase::headers);
        }
    });
    // Qt's own buffer stays bounded and the body is counted as it comes: an
    // unread reply has no bound, and progress signals come too seldom to be
    // one. The pieces Qt's network thread holds live in that thread's heap,
    // which keeps its size for the life of the process: a busy main thread
    // let a 4 MB bound grow it by a whole large manifest, for the few
    // hand-overs it saved.
    reply->setReadBufferSize(kReadBuffer);
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        advance(Phase::headers);
        readBody();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64, qint64 total) {
        if (total > m_maxBytes && m_reply && !m_tooLarge) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    address_policy::vetRedirects(reply, this, [this](address_policy::RedirectVerdict verdict) {
        if (!m_reply)
            return;
        if (verdict == address_policy::RedirectVerdict::tooMany)
            m_tooManyRedirects = true;
        else
            m_redirectRefused = true;
        m_reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this] { advance(Phase::finished); });
    connect(reply, &QObject::destroyed, this, [this] { advance(Phase::finished); });
    if (reply->isFinished())
        m_phase = Phase::finished;
}

void ReplyStepWatcher::readBody()
{
    if (!m_reply || m_tooLarge)
        return;
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return;
    if (m_pipe) {
        m_streamed += available;
        if (m_streamed > m_maxBytes) {
            m_tooLarge = true;
            m_reply->abort();
            return;
        }
        m_pipe->write(m_reply->read(available));
        return;
    }
    const qsizetype held = m_body.size();
    if (held + available > m_maxBytes) {
        m_tooLarge = true;
        m_body = {};
        m_reply->abort();
        return;
    }
    // Straight into the one body buffer: a fresh piece per signal costs more
    // than the copy itself.
    m_body.resize(held + qsizetype(available));
    const qint64 read = m_reply->read(m_body.data() + held, available);
    m_body.resize(held + qsizetype(std::max<qint64>(read, 0)));
}

void ReplyStepWatcher::reserveBody()
{
    // The announced length sizes the buffer once; it is only a hint: a
    // length past the bound reserves nothing (the reply is refused), a
    // shorter one still lets the whole body in.
    bool known = false;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!m_pipe && known && announced > m_body.capacity() && announced <= m_maxBytes)
        m_body.reserve(qsizetype(announced));
}

QByteArray ReplyStepWatcher::takeBody()
{
    readBody();
    return std::exchange(m_body, {});
}

void ReplyStepWatcher::advance(Phase phase)
{
    if (phase > m_phase) {
        if (phase == Phase::finished)
            m_phaseAtFinish = m_phase;
        m_phase = phase;
    }
    wake();
}

struct ReplyStepWatcher::Wake {
    ReplyStepWatcher *watcher;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { watcher->m_waiting = handle; }
    void await_resume() const noexcept {}
};

void ReplyStepWatcher::wake()
{
    if (!m_waiting || m_wakeQueued)
        return;
    m_wakeQueued = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = QPointer<ReplyStepWatcher>(this)] {
            if (!self)
                return;
            self->m_wakeQueued = false;
            if (auto handle = std::exchange(self->m_waiting, {}))
                handle.resume();
        },
        Qt::QueuedConnection);
}

QCoro::Task<bool> ReplyStepWatcher::waitFor(Phase target, std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    while (m_phase < target) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            co_return false;
        m_stepTimer.start(left);
        co_await Wake{this};
    }
    m_stepTimer.stop();
    co_return true;
}

} // namespace velmoro
