// Fixed cases of the open chat's sequencing that a walk reaches only by luck:
// how far apart failed catch-ups are tried again, which asks a page made
// while the connection is down or an opening page asked again leaves, what a
// first page made before a change told since keeps, where the gap a page made
// while down leaves starts, and how far apart refresh pages are asked.
#include "core/state/messenger/messenger_chat_sync.h"

#include <QDateTime>
#include <QTest>

using namespace velmoro;
using Ask = MessengerChatSync::Ask;

namespace {

MessengerMessage message(const QString &id, qint64 at, const QString &text = QStringLiteral("hi"))
{
    MessengerMessage::Fields fields;
    fields.id = id;
    fields.dialogId = 3;
    fields.userId = QStringLiteral("8");
    fields.text = text;
    fields.date = QDateTime(QDate(2026, 12, 15), QTime(12, 0)).addSecs(at);
    return MessengerMessage(std::move(fields));
}

// Messages first..last of dialog 3, one a second.
QList<MessengerMessage> page(int first, int last)
{
    QList<MessengerMessage> messages;
    for (int i = first; i <= last; ++i)
        messages << message(QStringLiteral("m%1").arg(i), i);
    return messages;
}

QList<Ask::Kind> kinds(const QList<Ask> &asks)
{
    QList<Ask::Kind> found;
    for (const Ask &ask : asks)
        found << ask.kind;
    return found;
}

std::optional<Ask> askOf(MessengerChatSync &sync, Ask::Kind kind)
{
    std::optional<Ask> found;
    for (const Ask &ask : sync.takeAsks()) {
        if (ask.kind == kind)
            found = ask;
    }
    return found;
}

// Signed in, its own round landed, dialog 3 open with m1..m5 and more behind them.
void openWithRows(MessengerChatSync &sync)
{
    sync.connectionUp();
    sync.signedIn();
    sync.latestLanded(askOf(sync, Ask::Kind::latest).value().ticket, {}, false);
    sync.open(3);
    QVERIFY(sync.openingLanded(sync.openingAsked(3), page(1, 5), true));
    sync.takeAsks();
}

// The asks until a round's latest page is asked, timers fired as they come.
std::optional<Ask> roundAsked(MessengerChatSync &sync)
{
    for (int fired = 0; fired < 4; ++fired) {
        std::optional<Ask> timer;
        for (const Ask &ask : sync.takeAsks()) {
            if (ask.kind == Ask::Kind::latest)
                return ask;
            if (ask.kind == Ask::Kind::timer)
                timer = ask;
        }
        if (!timer)
            return std::nullopt;
        sync.timerFired(timer->ticket);
    }
    return std::nullopt;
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
    // A page made while the connection is down cannot close the gap that is
    // still growing: nothing is asked for it until the sign-in, whose own
    // round is asked at once and closes it.
    void aPageMadeWhileDownWaitsForTheSignIn_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("the chat reopened while down") << true;
        QTest::newRow("the opening page asked again while down") << false;
    }
    void aPageMadeWhileDownWaitsForTheSignIn()
    {
        QFETCH(bool, reopened);
        MessengerChatSync sync;
        openWithRows(sync);
        sync.connectionDown();
        if (reopened)
            sync.open(3);
        QVERIFY(sync.openingLanded(sync.openingAsked(3), page(1, 8), true));
        QVERIFY(!kinds(sync.takeAsks()).contains(Ask::Kind::latest));
        QVERIFY(sync.chat().gap());
        sync.connectionUp();
        QVERIFY(sync.takeAsks().isEmpty());
        sync.signedIn();
        const QList<Ask> asks = sync.takeAsks();
        QCOMPARE(kinds(asks).count(Ask::Kind::latest), 1);
        sync.latestLanded(asks.first().ticket, page(4, 10), true);
        QVERIFY(!sync.chat().gap());
        QVERIFY(sync.live(message(QStringLiteral("m11"), 11)));
    }

    // More live messages than the bound while the chat's first page is on
    // its way, and the sign-in's round (for the list alone) on its way too:
    // the gap the page leaves is made up for once that round is back.
    void aGapAnOpeningPageLeavesGetsARound()
    {
        MessengerChatSync sync(MessengerChatSyncOptions{.bound = 3});
        sync.connectionUp();
        sync.signedIn();
        const std::optional<Ask> listOnly = askOf(sync, Ask::Kind::latest);
        QVERIFY(listOnly);
        sync.open(3);
        const quint64 opening = sync.openingAsked(3);
        for (int i = 6; i <= 9; ++i)
            QVERIFY(!sync.live(message(QStringLiteral("m%1").arg(i), i)));
        QVERIFY(sync.openingLanded(opening, page(1, 5), true));
        QVERIFY(sync.chat().gap());
        sync.latestLanded(listOnly->ticket, {}, false);
        const std::optional<Ask> round = askOf(sync, Ask::Kind::latest);
        QVERIFY(round);
        QCOMPARE(round->dialogId, qint64(3));
        sync.latestLanded(round->ticket, page(5, 9), true);
        QVERIFY(!sync.chat().gap());
        QVERIFY(sync.live(message(QStringLiteral("m10"), 10)));
    }

    // An opening page asked again over held rows fails after a round of the
    // last opening was asked: the gap it took is given back and asked for
    // again once that round is gone, under a reader scrolled up or not.
    void aFailedOpeningPageAskedAgainLeavesNoGapUnasked_data()
    {
        QTest::addColumn<bool>("scrolledUp");
        QTest::newRow("followed") << false;
        QTest::newRow("scrolled up") << true;
    }
    void aFailedOpeningPageAskedAgainLeavesNoGapUnasked()
    {
        QFETCH(bool, scrolledUp);
        MessengerChatSync sync;
        openWithRows(sync);
        if (scrolledUp)
            sync.setFollows(false, QStringLiteral("m3"));
        sync.framesDropped();
        const std::optional<Ask> lastOpenings = askOf(sync, Ask::Kind::latest);
        QVERIFY(lastOpenings);
        sync.openingFailed(sync.openingAsked(3));
        sync.latestLanded(lastOpenings->ticket, page(1, 5), true);
        const std::optional<Ask> round = roundAsked(sync);
        QVERIFY(round);
        QCOMPARE(round->dialogId, qint64(3));
        sync.latestLanded(round->ticket, page(2, 6), true);
        QVERIFY(!sync.chat().gap());
        QCOMPARE(sync.live(message(QStringLiteral("m7"), 7)), !scrolledUp);
    }

    // A change told while the chat's first page is on its way, and a round
    // asked since: the page, made before the change, does not undo it.
    void aFirstPageKeepsAChangeToldSince_data()
    {
        QTest::addColumn<bool>("signIn");
        QTest::newRow("a drop's round asked since") << false;
        QTest::newRow("a sign-in's round asked since") << true;
    }
    void aFirstPageKeepsAChangeToldSince()
    {
        QFETCH(bool, signIn);
        MessengerChatSync sync;
        openWithRows(sync);
        sync.open(3);
        const quint64 opening = sync.openingAsked(3);
        sync.changed(message(QStringLiteral("m2"), 2, QStringLiteral("edited")));
        if (signIn) {
            sync.connectionDown();
            sync.connectionUp();
            sync.signedIn();
        } else {
            sync.framesDropped();
        }
        QVERIFY(askOf(sync, Ask::Kind::latest));
        QVERIFY(sync.openingLanded(opening, page(1, 5), true));
        QVERIFY(sync.chat().find(QStringLiteral("m2")));
        QCOMPARE(sync.chat().find(QStringLiteral("m2"))->text(), QStringLiteral("edited"));
    }
    // A page made while the connection was down is whole up to its newest
    // row: the gap it leaves starts there. A reader who scrolls up over its
    // rows keeps them when the sign-in's page does not reach them.
    void rowsAPageMadeWhileDownBroughtStayUnderAReader()
    {
        MessengerChatSync sync;
        openWithRows(sync);
        sync.connectionDown();
        QVERIFY(sync.openingLanded(sync.openingAsked(3), page(1, 10), true));
        sync.setFollows(false, QStringLiteral("m8"));
        sync.connectionUp();
        sync.signedIn();
        const std::optional<Ask> round = askOf(sync, Ask::Kind::latest);
        QVERIFY(round);
        sync.latestLanded(round->ticket, page(16, 20), true);
        QVERIFY(sync.chat().newerToLoad());
        QCOMPARE(sync.chat().rows().size(), 10);
        QVERIFY(sync.chat().find(QStringLiteral("m8")));
    }

    // Held rows refreshed under a reader after a drop: one page at a time,
    // the next asked only once the spacing after the last has passed.
    void refreshPagesKeepTheirSpacing()
    {
        MessengerChatSync sync(MessengerChatSyncOptions{.refreshPageSpacing = std::chrono::milliseconds(200)});
        sync.connectionUp();
        sync.signedIn();
        sync.latestLanded(askOf(sync, Ask::Kind::latest).value().ticket, {}, false);
        sync.open(3);
        QVERIFY(sync.openingLanded(sync.openingAsked(3), page(1, 30), true));
        sync.setFollows(false, QStringLiteral("m25"));
        sync.framesDropped();
        sync.latestLanded(askOf(sync, Ask::Kind::latest).value().ticket, page(21, 30), true);
        std::optional<Ask> refresh = askOf(sync, Ask::Kind::refresh);
        QVERIFY(refresh);
        QCOMPARE(refresh->beforeId, QStringLiteral("m26"));
        QVERIFY(!sync.refreshLanded(refresh->ticket, page(21, 25), true));
        const QList<Ask> asks = sync.takeAsks();
        QCOMPARE(kinds(asks), QList<Ask::Kind>{Ask::Kind::timer});
        QCOMPARE(asks.first().delay, std::chrono::milliseconds(200));
        sync.timerFired(asks.first().ticket);
        refresh = askOf(sync, Ask::Kind::refresh);
        QVERIFY(refresh);
        QCOMPARE(refresh->beforeId, QStringLiteral("m21"));
    }
};

QTEST_GUILESS_MAIN(MessengerChatSyncTest)
#include "test_messenger_chat_sync.moc"
