#pragma once
// One run in flight that any number of callers await: the first caller
// starts it, later callers get the same result or the same failure.
// Owners of work that callers may start at once use SingleFlight
// (single_flight.h), which adds the joining and the rule for cancelled runs.

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

namespace velmoro {

class RunNotifier : public QObject {
    Q_OBJECT
signals:
    void finished();
};

template <typename T> class SharedRun {
public:
    // Starts the run at once; `onEnd` runs when it has ended, before waiters resume.
    static std::shared_ptr<SharedRun> start(QCoro::Task<T> task, std::function<void()> onEnd)
    {
        auto run = std::shared_ptr<SharedRun>(new SharedRun());
        drive(run, std::move(task), std::move(onEnd));
        return run;
    }

    bool finished() const { return m_finished; }

    // The run's result; rethrows its failure.
    QCoro::Task<T> result()
    {
        auto self = m_self.lock(); // keeps the state while this caller waits
        if (!m_finished)
            co_await qCoro(&m_notifier, &RunNotifier::finished);
        if (m_error)
            std::rethrow_exception(m_error);
        // A copy: co_return of a non-const lvalue would move the shared value away.
        co_return T(*m_value);
    }

    // Waits for the end and swallows the failure: for callers that only need
    // the run to be over (a cancelled run before a reinstall).
    QCoro::Task<> ended()
    {
        auto self = m_self.lock();
        if (!m_finished)
            co_await qCoro(&m_notifier, &RunNotifier::finished);
    }

private:
    SharedRun() = default;

    static void drive(std::shared_ptr<SharedRun> run, QCoro::Task<T> task, std::function<void()> onEnd)
    {
        run->m_self = run;
        // Detached: the coroutine frees itself when it ends.
        driver(run, std::move(task), std::move(onEnd));
    }

    static QCoro::Task<> driver(std::shared_ptr<SharedRun> run, QCoro::Task<T> task, std::function<void()> onEnd)
    {
        try {
            run->m_value.emplace(co_await task);
        } catch (...) {
            run->m_error = std::current_exception();
        }
        run->m_finished = true;
        if (onEnd)
            onEnd();
        emit run->m_notifier.finished();
    }

    RunNotifier m_notifier;
    std::weak_ptr<SharedRun> m_self;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_finished = false;
};

} // namespace velmoro
