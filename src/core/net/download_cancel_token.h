#pragma once
// Cancellation shared by every worker and download of one installer run.

#include "core/net/download_errors.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

#include <QCoro/QCoroTask>

namespace velmoro {

// A flag that is set once and never reset. It also signals, so live
// transfers and back-off waits end at once instead of at their next chunk.
// Safe from any thread: download workers run on threads of their own, and
// receivers there get the signal queued.
class DownloadCancelToken : public QObject {
    Q_OBJECT
public:
    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    void cancel();
    void throwIfCancelled() const;

signals:
    void cancelRequested();

private:
    std::atomic<bool> m_cancelled{false};
};

using DownloadCancelTokenPtr = std::shared_ptr<DownloadCancelToken>;

// Waits the given time, or less when the token is cancelled meanwhile; then
// throws DownloadCancelledException if it was.
QCoro::Task<> waitUnlessCancelled(std::chrono::milliseconds delay, DownloadCancelTokenPtr token);

} // namespace velmoro
