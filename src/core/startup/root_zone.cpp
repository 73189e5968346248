/*
 * Runs coroutines and callbacks whose failures have no caller to land in, and bounds how long a
 * coroutine is waited for. Unawaited work is wrapped so that an escaping exception ends as a
 * start-up log record. The timed wait shares one Completion between the running task and a timer,
 * and whichever settles it first wakes the waiter.
 */
#include "core/startup/root_zone.h"

#include "core/startup/startup_diagnostics.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QTimer>

#include <memory>

namespace velmoro {
namespace {

// Both parameters are taken by value: they live in the coroutine frame and so outlast the caller's
// string when the task suspends.
QCoro::Task<> guard(QCoro::Task<> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        recordRootZoneError(std::current_exception(), what);
    }
}

// Settles once: when the task ends or when its time is up, whichever is first.
class Completion : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    bool settledFlag = false;
    std::exception_ptr error;
    QTimer limit;

    void settle()
    {
        if (settledFlag)
            return;
        settledFlag = true;
        limit.stop();
        emit settled();
    }
signals:
    void settled();
};

// The shared pointer keeps the Completion alive for a task that ends after the time-out.
QCoro::Task<> runToCompletion(QCoro::Task<> task, std::shared_ptr<Completion> completion)
{
    try {
        co_await std::move(task);
    } catch (...) {
        completion->error = std::current_exception();
    }
    completion->finished = true;
    completion->settle();
}

} // namespace

void startGuarded(QCoro::Task<> task, const QString &what)
{
    // The wrapper task is dropped on purpose: QCoro frees the frame once it ends.
    guard(std::move(task), what);
}

void runGuarded(const std::function<void()> &action, const QString &what)
{
    try {
        action();
    } catch (...) {
        recordRootZoneError(std::current_exception(), what);
    }
}

void recordRootZoneError(const std::exception_ptr &error, const QString &what)
{
    const QString text = StartupDiagnostics::describeException(error);
    StartupDiagnostics::recordError(QStringLiteral("Unhandled root-zone error"),
                                    what.isEmpty() ? text : what + QStringLiteral(": ") + text);
}

QCoro::Task<bool> awaitWithin(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    auto completion = std::make_shared<Completion>();
    runToCompletion(std::move(task), completion);
    // A task that ends without suspending has already emitted settled by now, and waiting for the
    // signal would never return.
    if (!completion->settledFlag) {
        completion->limit.setSingleShot(true);
        QObject::connect(&completion->limit, &QTimer::timeout, completion.get(), &Completion::settle);
        completion->limit.start(limit);
        co_await qCoro(completion.get(), &Completion::settled);
    }
    // Still false here only when the timer settled first.
    if (!completion->finished)
        co_return false;
    if (completion->error)
        std::rethrow_exception(completion->error);
    co_return true;
}

} // namespace velmoro

#include "root_zone.moc"
