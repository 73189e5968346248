#include "core/net/download_cancel_token.h"

#include "core/utils/shared_run.h"

#include <QTimer>

#include <QCoro/QCoroSignal>

namespace velmoro {

void DownloadCancelToken::cancel()
{
    if (m_cancelled.exchange(true, std::memory_order_acq_rel))
        return;
    emit cancelRequested();
}

void DownloadCancelToken::throwIfCancelled() const
{
    if (cancelled())
        throw DownloadCancelledException();
}

QCoro::Task<> waitUnlessCancelled(std::chrono::milliseconds delay, DownloadCancelTokenPtr token)
{
    token->throwIfCancelled();
    // Heap objects released later: the coroutine resumes inside their signals.
    auto *wake = new RunNotifier;
    auto *timer = new QTimer(wake);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, wake, &RunNotifier::finished);
    // A cancel restarts the timer with no delay, so the wait ends on the next turn.
    QObject::connect(token.get(), &DownloadCancelToken::cancelRequested, timer, [timer] { timer->start(0); });
    // A cancel from another thread may land between the check above and the connection.
    timer->start(token->cancelled() ? std::chrono::milliseconds(0) : delay);
    co_await qCoro(wake, &RunNotifier::finished);
    wake->deleteLater();
    token->throwIfCancelled();
}

} // namespace velmoro
