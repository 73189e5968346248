// One run for many callers: joined results and failures, a cancelled run
// left to end before a fresh one, a starter that throws.
#include "core/utils/single_flight.h"

#include "await_task.h"

#include <QTest>

#include <QCoro/QCoroSignal>

#include <stdexcept>

using namespace velmoro;
using velmoro::testing::awaitTask;

namespace {

// A run that ends when the test opens its gate: with a value, or failing when negative.
class Gate : public QObject {
    Q_OBJECT
public:
    int value = 0;
    bool open = false;
    void release(int result)
    {
        value = result;
        open = true;
        emit opened();
    }
signals:
    void opened();
};

QCoro::Task<int> gated(Gate *gate)
{
    while (!gate->open)
        co_await qCoro(gate, &Gate::opened);
    if (gate->value < 0)
        throw std::runtime_error("run failed");
    co_return gate->value;
}

QString outcome(QCoro::Task<int> task)
{
    try {
        return QString::number(awaitTask(std::move(task)));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

class SingleFlightTest : public QObject {
    Q_OBJECT

private slots:
    void laterCallersShareTheRun_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("value") << 7 << "7";
        QTest::newRow("failure") << -1 << "run failed";
    }

    void laterCallersShareTheRun()
    {
        QFETCH(int, result);
        QFETCH(QString, outcome);
        SingleFlight<int> flight;
        Gate gate;
        int starts = 0;
        auto first = flight.run([&] { return ++starts, gated(&gate); });
        auto second = flight.run([&] { return ++starts, gated(&gate); });
        QVERIFY(flight.inFlight());
        QTimer::singleShot(0, &gate, [&] { gate.release(result); });
        QCOMPARE(::outcome(std::move(first)), outcome);
        QCOMPARE(::outcome(std::move(second)), outcome);
        QCOMPARE(starts, 1); // the second caller's starter (and its progress) never ran
        QVERIFY(!flight.inFlight());

        Gate next;
        next.release(8);
        QCOMPARE(::outcome(flight.run([&] { return ++starts, gated(&next); })), QString("8"));
        QCOMPARE(starts, 2); // an ended run is not joined
    }

    void cancelledRunIsNotJoined()
    {
        SingleFlight<int> flight;
        Gate cancelled, fresh;
        QStringList order;
        auto first = flight.run([&] { return order << "first", gated(&cancelled); });
        flight.markCancelled();
        auto second = flight.run([&] { return order << "second", gated(&fresh); });
        auto third = flight.run([&] { return order << "third", gated(&fresh); });
        QCOMPARE(order, QStringList{"first"}); // both wait for the cancelled run's end
        QTimer::singleShot(0, &cancelled, [&] { cancelled.release(-1); });
        QCOMPARE(outcome(std::move(first)), QString("run failed"));
        QTimer::singleShot(0, &fresh, [&] { fresh.release(9); });
        QCOMPARE(outcome(std::move(second)), QString("9"));
        QCOMPARE(outcome(std::move(third)), QString("9"));
        QCOMPARE(order, (QStringList{"first", "second"})); // the third joined the fresh run
        awaitTask(flight.waitForIdle());
    }

    void starterThatThrowsLeavesNothingInFlight()
    {
        SingleFlight<int> flight;
        auto failing = flight.run([]() -> QCoro::Task<int> { throw std::runtime_error("no folder"); });
        QCOMPARE(outcome(std::move(failing)), QString("no folder"));
        QVERIFY(!flight.inFlight());
    }
};

QTEST_GUILESS_MAIN(SingleFlightTest)
#include "test_single_flight.moc"
