#pragma once
// Work that several callers may start at once runs once: the first caller
// starts it, later callers await the same run and get its result or its
// failure. Their own starter is never called, so they get no progress records
// of their own. A run marked cancelled is not joined: a caller who comes while
// it winds down waits for its end and starts a fresh one.
//
//   QCoro::Task<Path> Installer::ensure(Progress progress)
//   {
//       co_return co_await m_flight.run([this, progress] { return install(progress); });
//   }
//   void Installer::cancel() { m_token->cancel(); m_flight.markCancelled(); }
//
// The starter may throw before it makes a task (a folder it cannot create):
// then no run exists and the caller gets that failure.

#include "core/utils/shared_run.h"

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

namespace velmoro {

template <typename T> class SingleFlight {
public:
    using Starter = std::function<QCoro::Task<T>()>;

    SingleFlight() = default;
    SingleFlight(const SingleFlight &) = delete;
    SingleFlight &operator=(const SingleFlight &) = delete;

    QCoro::Task<T> run(Starter start)
    {
        // Wait out cancelled runs only: the fresh run that a caller woken
        // before this one has started is joined, not waited for.
        while (m_current && m_current->cancelled) {
            auto ending = m_current->run;
            co_await ending->ended();
        }
        auto flight = m_current;
        if (!flight)
            flight = begin(start);
        // The run is shared: waiters hold it, so the owner may drop it meanwhile.
        auto shared = flight->run;
        co_return co_await shared->result();
    }

    // Marks the run in flight, if any; stopping it is the caller's business.
    void markCancelled()
    {
        if (m_current)
            m_current->cancelled = true;
    }

    bool inFlight() const { return m_current != nullptr; }

    // Called by the run itself once its outcome is fixed, before its last
    // progress record: a caller from then on starts a fresh run.
    void release() { m_current.reset(); }

    // Completes when no run is in flight (a cancelled one included); never throws.
    QCoro::Task<> waitForIdle()
    {
        while (m_current) {
            auto shared = m_current->run;
            co_await shared->ended();
        }
    }

private:
    struct Flight {
        std::shared_ptr<SharedRun<T>> run;
        bool cancelled = false;
    };

    std::shared_ptr<Flight> begin(const Starter &start)
    {
        QCoro::Task<T> task = start(); // may throw: then nothing is in flight
        auto flight = std::make_shared<Flight>();
        m_current = flight;
        // Ends only its own flight: a later one may already be current.
        flight->run = SharedRun<T>::start(std::move(task), [this, raw = flight.get()] {
            if (m_current.get() == raw)
                m_current.reset();
        });
        return flight;
    }

    std::shared_ptr<Flight> m_current;
};

} // namespace velmoro
