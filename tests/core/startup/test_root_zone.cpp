// The root zone: escaping errors are logged, never thrown on; the time limit helper.
#include "core/startup/root_zone.h"
#include "core/startup/startup_diagnostics.h"
#include "platform/fakes/fake_environment.h"
#include "startup_log_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

using namespace velmoro;
using namespace std::chrono_literals;

namespace {

// With a delay of 0 there is no suspension: a QCoro task starts running when it is called, so the
// exception is already stored in the task that the caller receives. Otherwise it is thrown from
// the event loop.
QCoro::Task<> failAfter(std::chrono::milliseconds delay, bool *reached = nullptr)
{
    if (delay > 0ms) {
        QTimer timer;
        timer.start(delay);
        co_await timer;
    }
    if (reached)
        *reached = true;
    throw std::runtime_error("exploded");
}

// The flag is written after the wait, possibly long after the caller has stopped waiting, so it
// must live until then.
QCoro::Task<> finishAfter(std::chrono::milliseconds delay, bool *reached)
{
    QTimer timer;
    timer.start(delay);
    co_await timer;
    *reached = true;
}

// Suspends once first: QCoro::waitFor never returns for a task that has
// already ended by the time it is called.
QCoro::Task<QString> outcomeOf(QCoro::Task<bool> task)
{
    co_await QCoro::sleepFor(1ms);
    try {
        const bool inTime = co_await std::move(task);
        co_return inTime ? QStringLiteral("in time") : QStringLiteral("late");
    } catch (const std::exception &error) {
        co_return QStringLiteral("threw ") + QString::fromUtf8(error.what());
    }
}

} // namespace

class RootZoneTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QStringList logLines() const
    {
        return velmoro::testing::startupLogLines(velmoro::testing::startupLogPath(m_home.path()));
    }

private slots:
    void initTestCase()
    {
        // Initialized once for both tests, with the log folder under the temporary home, so the
        // lines logged by one test stay there for the next.
        StartupDiagnostics::initialize({}, velmoro::testing::FakeEnvironment().set("LOCALAPPDATA", m_home.path()));
    }

    void escapingErrorsAreLogged()
    {
        bool reached = false;
        // Expected order in the log: this error is recorded within the call, "sync" within
        // runGuarded(), and "later" once QTRY_VERIFY lets the event loop run. A task's error
        // carries its label, while the plain function's has none.
        startGuarded(failAfter(0ms), QStringLiteral("at once"));
        startGuarded(failAfter(20ms, &reached), QStringLiteral("later"));
        runGuarded([] { throw std::logic_error("sync"); });
        QTRY_VERIFY(reached);
        const QStringList errors = logLines().filter("Unhandled root-zone error: ");
        QCOMPARE(errors.size(), 3);
        QVERIFY(errors[0].endsWith("Unhandled root-zone error: at once: exploded"));
        QVERIFY(errors[1].endsWith("Unhandled root-zone error: sync"));
        QVERIFY(errors[2].endsWith("Unhandled root-zone error: later: exploded"));
    }

    void awaitWithinOutcomes()
    {
        bool reached = false;
        QCOMPARE(QCoro::waitFor(outcomeOf(awaitWithin(finishAfter(10ms, &reached), 2000ms))), "in time");
        QVERIFY(reached);

        reached = false;
        // The limit passes at 20 ms and the step needs 200, so the flag is still false at the next
        // check. Waiting ends at the limit, but the task itself is not cancelled.
        QCOMPARE(QCoro::waitFor(outcomeOf(awaitWithin(finishAfter(200ms, &reached), 20ms))), "late");
        QVERIFY(!reached);
        QTRY_VERIFY(reached); // the late step still runs

        // Here the task has already failed before awaitWithin() gets it; on the next line it fails
        // during the wait. Both must hand the original exception to the awaiting code.
        QCOMPARE(QCoro::waitFor(outcomeOf(awaitWithin(failAfter(0ms), 1000ms))), "threw exploded");
        QCOMPARE(QCoro::waitFor(outcomeOf(awaitWithin(failAfter(10ms), 1000ms))), "threw exploded");
        // The task keeps a pointer to this local variable, so the QTRY_VERIFY below is also what
        // keeps the test from returning before the late step has written to it.
        bool lateFailure = false;
        QCOMPARE(QCoro::waitFor(outcomeOf(awaitWithin(failAfter(100ms, &lateFailure), 10ms))), "late");
        QTRY_VERIFY(lateFailure); // a failure after the limit is dropped, not thrown anywhere
    }
};

QTEST_GUILESS_MAIN(RootZoneTest)
#include "test_root_zone.moc"
