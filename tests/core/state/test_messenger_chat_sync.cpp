// Fixed cases of the open chat's sequencing that a walk reaches only by luck:
// how far apart failed catch-ups are tried again.
#include "core/state/messenger/messenger_chat_sync.h"

#include <QTest>

using namespace velmoro;
using Ask = MessengerChatSync::Ask;

namespace {

std::optional<Ask> askOf(MessengerChatSync &sync, Ask::Kind kind)
{
    std::optional<Ask> found;
    for (const Ask &ask : sync.takeAsks()) {
        if (ask.kind == kind)
            found = ask;
    }
    return found;
}

} // namespace

class MessengerChatSyncTest : public QObject {
    Q_OBJECT
private slots:
    // Only retries of one missed point climb: a round that dropped frames
    // started begins the delays again, however often it fails.
    void theBackOffClimbsOnlyOnRetries()
    {
        MessengerChatSync sync(MessengerChatSyncOptions{.retryDelay = std::chrono::milliseconds(1000)});
        sync.connectionUp();
        sync.signedIn();
        sync.latestLanded(askOf(sync, Ask::Kind::latest).value().ticket, {}, false);
        sync.open(3);
        const quint64 opening = sync.openingAsked(3);
        QVERIFY(sync.openingLanded(opening, {}, false));
        sync.takeAsks();
        QList<qint64> delays;
        const auto failRound = [&]() -> quint64 {
            const std::optional<Ask> latest = askOf(sync, Ask::Kind::latest);
            if (!latest)
                return 0;
            sync.latestFailed(latest->ticket);
            const std::optional<Ask> timer = askOf(sync, Ask::Kind::timer);
            delays << (timer ? timer->delay.count() : -1);
            return timer ? timer->ticket : 0;
        };
        for (int drop = 0; drop < 4; ++drop) {
            sync.framesDropped();
            failRound();
        }
        sync.framesDropped();
        quint64 timer = failRound();
        for (int retry = 0; retry < 3; ++retry) {
            sync.timerFired(timer);
            timer = failRound();
        }
        QCOMPARE(delays, (QList<qint64>{1000, 1000, 1000, 1000, 1000, 2000, 4000, 8000}));
    }
};

QTEST_GUILESS_MAIN(MessengerChatSyncTest)
#include "test_messenger_chat_sync.moc"
