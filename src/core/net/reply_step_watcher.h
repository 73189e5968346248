#pragma once
// Follows one QNetworkReply through its steps (request sent, status in,
// finished) so the request helper can give each step its own time-out.
// Also takes the body in as it arrives, under the reply size bound, and vets
// redirects (address_policy).

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTask>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

class QNetworkReply;

namespace velmoro {

class ReplyPipe;

class ReplyStepWatcher : public QObject {
    Q_OBJECT
public:
    enum class Phase { started, sent, headers, finished };

    // With a pipe, the body goes there as it comes instead of into takeBody();
    // maxBytes still bounds the transfer.
    ReplyStepWatcher(QNetworkReply *reply, qint64 maxBytes, std::shared_ptr<ReplyPipe> pipe = nullptr);

    Phase phase() const { return m_phase; }
    // The step the reply had reached when it finished (for error reports).
    Phase phaseAtFinish() const { return m_phaseAtFinish; }
    bool tooLarge() const { return m_tooLarge; }
    // The body read so far, with what the reply still holds.
    QByteArray takeBody();
    // With a pipe: what the reply still holds, into the pipe.
    void flushToPipe() { readBody(); }
    // A redirect that would leave the request's origin was refused.
    bool redirectRefused() const { return m_redirectRefused; }
    // The reply kept redirecting past the limit (a loop, most likely).
    bool tooManyRedirects() const { return m_tooManyRedirects; }

    // True once the reply reached `target` (or finished); false on time-out.
    QCoro::Task<bool> waitFor(Phase target, std::chrono::milliseconds limit);

private:
    struct Wake; // awaiter: suspends until the next progress or the step timer

    void advance(Phase phase);
    void readBody();
    void reserveBody();
    // Resumes the waiting step from the event loop, never from inside a
    // reply's signal, so the step may delete the reply and this watcher.
    void wake();

    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    std::shared_ptr<ReplyPipe> m_pipe;
    qint64 m_streamed = 0; // bytes handed to the pipe
    Phase m_phase = Phase::started;
    Phase m_phaseAtFinish = Phase::started;
    bool m_tooLarge = false;
    bool m_redirectRefused = false;
    bool m_tooManyRedirects = false;
    bool m_wakeQueued = false;
    QTimer m_stepTimer;
    std::coroutine_handle<> m_waiting;
};

} // namespace velmoro
