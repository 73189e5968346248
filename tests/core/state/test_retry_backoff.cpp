// The retry delay: doubled after each failure in a row up to the longest, the first again after a reset.
#include "core/state/messenger/retry_backoff.h"

#include <QTest>

using namespace velmoro;
using namespace std::chrono_literals;

class RetryBackoffTest : public QObject {
    Q_OBJECT
private slots:
    void delays_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("longest");
        QTest::addColumn<QList<int>>("delays");
        // Doubling 16000 gives 32000, so the sixth delay is cut to 30000 and the seventh stays
        // there.
        QTest::newRow("doubles up to the longest")
            << 1000 << 30000 << QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000};
        // The limit does not shorten the first delay: with 500 and 100 both calls give 500.
        QTest::newRow("a longest below the first") << 500 << 100 << QList<int>{500, 500};
        // Doubling zero gives zero, so the longest of 1000 is never reached.
        QTest::newRow("no delay stays none") << 0 << 1000 << QList<int>{0, 0, 0};
        QTest::newRow("a huge longest never overflows")
            << 1 << std::numeric_limits<int>::max() << QList<int>{1, 2, 4, 8};
    }
    void delays()
    {
        QFETCH(int, first);
        QFETCH(int, longest);
        QFETCH(QList<int>, delays);
        RetryBackoff backoff{std::chrono::milliseconds(first), std::chrono::milliseconds(longest)};
        QList<int> seen;
        // next() answers the delay and also counts a failure, so failures() must equal the number
        // of calls made here.
        for (qsizetype i = 0; i < delays.size(); ++i)
            seen << int(backoff.next().count());
        QCOMPARE(seen, delays);
        QCOMPARE(backoff.failures(), int(delays.size()));
    }

    void aResetStartsOver()
    {
        RetryBackoff backoff{1s, 30s};
        backoff.next();
        backoff.next();
        backoff.reset();
        // Without the reset this third call would give 4000.
        QCOMPARE(backoff.next(), std::chrono::milliseconds(1000));
    }

    void manyFailuresStayAtTheLongest()
    {
        RetryBackoff backoff{1ms, 30s};
        // The sixteenth call would give 2^15 = 32768 and is the first to be cut; 200 unchecked
        // doublings would not fit in 64 bits.
        for (int i = 0; i < 200; ++i)
            backoff.next();
        QCOMPARE(backoff.next(), std::chrono::milliseconds(30000));
    }
};

QTEST_GUILESS_MAIN(RetryBackoffTest)
#include "test_retry_backoff.moc"
