// The messenger's live connection over the fake backend's WebSocket: the auth
// frame, reconnect timing, what each service frame does to the lists and the
// notification fields, and nothing after dispose.
#include "messenger_history.h"
#include "messenger_test_fixture.h"

#include "core/backend/messenger_json_readers.h"

#include <limits>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// "id:unread:lastMessage" per dialog, in list order.
QString dialogSummary(const MessengerController &messenger)
{
    QStringList parts;
    for (const MessengerDialogPtr &d : messenger.dialogs())
        parts << QStringLiteral("%1:%2:%3").arg(d->id()).arg(d->unreadCount()).arg(d->lastMessage());
    return parts.join(' ');
}

QString eventSummary(const MessengerController &messenger)
{
    const auto &event = messenger.lastNotificationEvent();
    if (!event)
        return QStringLiteral("<none>");
    return QStringLiteral("%1|%2|%3").arg(event->dialogId()).arg(event->title(), event->body());
}

// Steady milliseconds, the clock the connection stamps attempts with and runs its timers on.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const MessengerJson kAuthFrame{{"type", "auth"}, {"userId", "7"}, {"accessToken", "tok"}, {"firstAuth", true}};

} // namespace

class MessengerConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void authFrameOnEveryConnection()
    {
        MessengerRig rig;
        auto &messenger = rig.start();
        QVERIFY(rig.waitConnected());
        QTRY_COMPARE(rig.backend.webSocketFrames().size(), 1);
        QCOMPARE(MessengerJson::parse(rig.backend.webSocketFrames()[0].toStdString()), kAuthFrame);
        // The socket refuses an oversize frame itself, at the readers' bound.
        QCOMPARE(messenger.connection().socketFrameLimit(), quint64(messenger_json::kMaxSocketFrameBytes));
        QCOMPARE(messenger.connection().socketMessageLimit(), quint64(messenger_json::kMaxSocketFrameBytes));

        // The service ends the stream: a new connection after the delay, with "firstAuth" again.
        const qint64 droppedAtMs = steadyMs();
        rig.backend.dropWebSocketClient(rig.backend.webSocketClientIds().value(0));
        QTRY_COMPARE(rig.backend.webSocketFrames().size(), 2);
        QCOMPARE(MessengerJson::parse(rig.backend.webSocketFrames()[1].toStdString()), kAuthFrame);
        const auto attempts = rig.backend.webSocketAttempts();
        QCOMPARE(attempts.size(), 2);
        // Timed by the connection itself: the fake sees both ends late on a loaded machine.
        QVERIFY(messenger.connection().lastAttemptAtMs() - droppedAtMs >= rig.reconnectDelay.count());
        QCOMPARE(messenger.error(), std::nullopt);
    }

    // Refused, stalled past the open limit, refused: each next attempt follows
    // the previous failure by the delay, until one opens.
    void failedAttemptsRetryAtTheDelay()
    {
        MessengerRig rig;
        rig.backend.scriptWebSocketHandshakes({WebSocketHandshake::refuse(), WebSocketHandshake::stall(),
                                               WebSocketHandshake::refuse(), WebSocketHandshake::refuse()});
        MessengerControllerOptions options;
        options.connection.reconnectDelay = rig.reconnectDelay;
        options.connection.openLimit = std::chrono::milliseconds(400);
        rig.controller = makeController<MessengerController>(*rig.api, sampleUser(), std::move(options));
        // Each attempt's start as the connection stamped it, when it was lost.
        using Loss = ReconnectingWebSocket::LossReason;
        QList<qint64> starts;
        QList<Loss> losses;
        const ReconnectingWebSocket &live = rig.controller->connection();
        connect(&live, &ReconnectingWebSocket::disconnected, this, [&](Loss reason) {
            starts.append(live.lastAttemptAtMs());
            losses.append(reason);
        });
        awaitTask(rig.controller->initialize());
        QVERIFY(QTest::qWaitFor([&] { return rig.controller->connection().isOpen(); }, 10000));
        starts.append(live.lastAttemptAtMs());
        // A loaded machine may let a refusal or an accepted open miss the short limit too: a
        // refused attempt may end as a time-out, and more time-outs may follow the script.
        QVERIFY(losses.size() >= 4);
        QCOMPARE(losses[1], Loss::openTimedOut); // the stalled one
        for (qsizetype i = 0; i < losses.size(); ++i)
            QVERIFY(losses[i] == Loss::openTimedOut || (losses[i] == Loss::openFailed && i < 4 && i != 1));
        const auto attempts = rig.backend.webSocketAttempts();
        QCOMPARE(attempts.size(), losses.size() + 1);
        for (int i = 1; i < starts.size(); ++i) {
            const qint64 gap = starts[i] - starts[i - 1];
            // A time-out waits out the limit before its delay.
            const qint64 least = rig.reconnectDelay.count() + (losses[i - 1] == Loss::openTimedOut ? 400 : 0);
            QVERIFY2(gap >= least, qPrintable(QStringLiteral("attempt %1 after %2 ms").arg(i).arg(gap)));
        }
        QTRY_COMPARE(rig.backend.webSocketFrames().size(), 1); // only the open one authenticates
        QCOMPARE(rig.controller->error(), std::nullopt);
    }

    void frames_data()
    {
        QTest::addColumn<MessengerJson>("frame");
        QTest::addColumn<QString>("dialogs");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("event");
        QTest::addColumn<qint64>("active");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("readMarks");

        const QString start = "3:0: 4:0: 5:0:";
        const QStringList held{"m1", "m2"};
        const auto bob = MessengerJson{{"fromLogin", "Bob"}};
        QTest::newRow("notify for a listed dialog not open")
            << messageFrame("message/notify", messageJson("n1", 5, 9000, "hello", bob)) << "5:1:hello 3:0: 4:0:" << held
            << 1 << "Bob"
            << "hello"
            << "5|Bob|hello" << qint64(3) << 1 << 0;
        QTest::newRow("notify without a sender name")
            << messageFrame("message/notify", messageJson("n1", 5, 9000, "hello")) << "5:1:hello 3:0: 4:0:" << held << 1
            << "Velmoro"
            << "hello"
            << "5|Velmoro|hello" << qint64(3) << 1 << 0;
        QTest::newRow("notify for an unlisted dialog")
            << messageFrame("message/notify", messageJson("n1", 9, 9000, "hello", bob)) << start << held << 1 << "Bob"
            << "hello"
            << "9|Bob|hello" << qint64(3) << 1 << 0;
        QTest::newRow("notify with its dialog")
            << messageFrame("message/notify", messageJson("n1", 8, 9000, "hello", bob), dialogJson(8, "Group", 500, 4))
            << "8:5:hello 3:0: 4:0: 5:0:" << held << 1 << "Group"
            << "hello"
            << "8|Group|hello" << qint64(3) << 1 << 0;
        QTest::newRow("notify for the open dialog")
            << messageFrame("message/notify", messageJson("n1", 3, 9000, "hello", bob), dialogJson(3, "Cid", 9000, 2))
            << "3:0:hello 4:0: 5:0:" << QStringList{"m1", "m2", "n1"} << 0 << ""
            << ""
            << "<none>" << qint64(3) << 2 << 1;
        QTest::newRow("my message for a dialog not open")
            << messageFrame("message/my", messageJson("n1", 5, 9000, "mine")) << "5:0:mine 3:0: 4:0:" << held << 0 << ""
            << ""
            << "<none>" << qint64(3) << 1 << 0;
        QTest::newRow("deleted message of the open dialog")
            << messageFrame("message/deleted", messageJson("m2", 3, 200, "", {{"deleted", true}}),
                            dialogJson(3, "Cid", 3000, 0, {{"lastMessage", ""}}))
            << "3:0: 4:0: 5:0:" << held << 0 << ""
            << ""
            << "<none>" << qint64(3) << 1 << 0;
        QTest::newRow("edit in another dialog")
            << messageFrame("message/edited", messageJson("z", 4, 200, "edited")) << start << held << 0 << ""
            << ""
            << "<none>" << qint64(3) << 1 << 0;
        QTest::newRow("dialog created") << MessengerJson{{"type", "dialog/created"},
                                                         {"dialog", dialogJson(6, "New", 9999)}}
                                        << "6:0: " + start << held << 0 << ""
                                        << ""
                                        << "<none>" << qint64(3) << 1 << 0;
        QTest::newRow("dialog updated without a dialog")
            << MessengerJson{{"type", "dialog/updated"}} << start << held << 0 << ""
            << ""
            << "<none>" << qint64(3) << 0 << 0;
        QTest::newRow("open dialog removed")
            << MessengerJson{{"type", "dialog/removed"}, {"dialogId", "3"}} << "4:0: 5:0:" << QStringList() << 0 << ""
            << ""
            << "<none>" << qint64(0) << 1 << 0;
        QTest::newRow("other dialog removed")
            << MessengerJson{{"type", "dialog/removed"}, {"dialogId", 4}} << "3:0: 5:0:" << held << 0 << ""
            << ""
            << "<none>" << qint64(3) << 1 << 0;
        QTest::newRow("removed id with a decimal point")
            << MessengerJson{{"type", "dialog/removed"}, {"dialogId", 3.0}} << start << held << 0 << ""
            << ""
            << "<none>" << qint64(3) << 0 << 0;
        for (const auto &[name, frame] : std::initializer_list<std::pair<const char *, MessengerJson>>{
                 {"ping", {{"type", "ping"}}},
                 {"unknown type", {{"type", "message/typing"}, {"message", messageJson("n1", 3, 9000, "x")}}},
                 {"no type", {{"message", messageJson("n1", 3, 9000, "x")}}},
                 {"type in other case", messageFrame("Message/Notify", messageJson("n1", 3, 9000, "x"))},
                 {"notify without a message", {{"type", "message/notify"}, {"dialog", dialogJson(6, "x", 1)}}},
                 {"auth refused", {{"type", "auth"}, {"auth", "failed"}}},
                 {"array", MessengerJson::array({{{"type", "dialog/created"}, {"dialog", dialogJson(6, "x", 1)}}})},
             }) {
            QTest::newRow(name) << frame << start << held << 0 << ""
                                << ""
                                << "<none>" << qint64(3) << 0 << 0;
        }
    }
    void frames()
    {
        QFETCH(MessengerJson, frame);
        QFETCH(QString, dialogs);
        QFETCH(QStringList, messages);
        QFETCH(int, notifications);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, event);
        QFETCH(qint64, active);
        QFETCH(int, changes);
        QFETCH(int, readMarks);
        MessengerRig rig;
        auto &messenger = startWithOpenDialog(rig);
        QSignalSpy spy(&messenger, &MessengerController::changed);
        messenger.applySocketFrame(frameText(frame));
        QCOMPARE(dialogSummary(messenger), dialogs);
        QCOMPARE(messageIds(messenger), messages);
        QCOMPARE(messenger.notificationCounter(), notifications);
        QCOMPARE(messenger.lastNotificationTitle().value_or(QString()), title);
        QCOMPARE(messenger.lastNotificationBody().value_or(QString()), body);
        QCOMPARE(eventSummary(messenger), event);
        QCOMPARE(messenger.activeDialogId(), active);
        QCOMPARE(spy.size(), changes);
        QTRY_COMPARE(rig.backend.requestsTo("/dialog/read").size(), readMarks);
        QCOMPARE(rig.backend.requestsTo("/messenger").size(), 0);
    }

    void textThatIsNotJsonIsIgnored()
    {
        MessengerRig rig;
        auto &messenger = startWithOpenDialog(rig);
        QSignalSpy spy(&messenger, &MessengerController::changed);
        for (const QString &text : {QString(), QStringLiteral("{"), QStringLiteral("\"message/notify\""),
                                    QStringLiteral("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                                   "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[")})
            messenger.applySocketFrame(text);
        QCOMPARE(spy.size(), 0);
    }

    // A pushed frame is applied; a binary frame before it changes nothing.
    void framesArriveOverTheSocket()
    {
        MessengerRig rig;
        auto &messenger = startWithOpenDialog(rig);
        QVERIFY(rig.waitConnected());
        const int client = rig.backend.webSocketClientIds().value(0);
        rig.backend.pushWebSocketBinaryFrame(
            client, QByteArray::fromStdString(messageFrame("message/notify", messageJson("b", 5, 9000, "bin")).dump()));
        rig.push(messageFrame("message/notify", messageJson("n", 4, 9000, "text")));
        QTRY_COMPARE(messenger.notificationCounter(), 1);
        QCOMPARE(eventSummary(messenger), QString("4|Velmoro|text"));
        QCOMPARE(listedDialog(messenger, 5)->unreadCount(), 0);
    }

    // A peer that floods the open chat and another dialog: the frames are
    // applied in batches, each told by one change, in the order they came, with
    // the state whole at every change; the open chat's read marks coalesce.
    void aFloodIsAppliedInBatches()
    {
        MessengerRig rig;
        auto &messenger = startWithOpenDialog(rig);
        QVERIFY(rig.waitConnected());
        constexpr int kFrames = 800;
        QList<qsizetype> heldAtChange;
        connect(&messenger, &MessengerController::changed, this, [&] { heldAtChange << messenger.messages().size(); });
        for (int i = 0; i < kFrames; ++i) {
            const qint64 dialog = i % 2 == 0 ? 3 : 4;
            rig.push(messageFrame("message/notify", messageJson(QString("f%1").arg(i), dialog, 10000 + i, "flood")));
        }
        // The last frame is for the other dialog. A loaded machine takes its time over 800 frames.
        QTRY_COMPARE_WITH_TIMEOUT(messenger.notificationCounter(), kFrames / 2, 30000);
        QCOMPARE(messenger.queuedSocketFrames(), 0);
        QCOMPARE(messenger.messages().size(), 2 + kFrames / 2);
        QCOMPARE(listedDialog(messenger, 4)->unreadCount(), kFrames / 2);
        QCOMPARE(listedDialog(messenger, 3)->unreadCount(), 0);
        QCOMPARE(messenger.messages().last()->id(), QString("f%1").arg(kFrames - 2));
        // One change a batch (read-mark replies may add a few), not one or two a
        // frame; a slow machine fits fewer frames in a batch.
        QVERIFY2(heldAtChange.size() * 4 <= kFrames, qPrintable(QString::number(heldAtChange.size())));
        QVERIFY(std::is_sorted(heldAtChange.cbegin(), heldAtChange.cend()));
        QVERIFY(rig.backend.requestsTo("/dialog/read").size() * 4 <= kFrames);
    }

    // A flood the batches cannot keep up with fills the queue only to its
    // bound: the queued frames are dropped and the open chat caught up from the
    // service instead, so scrolling back reaches every message that was sent.
    // A reader who scrolled up keeps the rows held, never replaced under them
    // nor grown past the bound: the newer messages wait and load when the
    // reader is back at the end.
    void aFloodPastTheQueueBoundIsCaughtUp_data()
    {
        QTest::addColumn<bool>("follows");
        QTest::newRow("followed") << true;
        QTest::newRow("scrolled up") << false;
    }
    void aFloodPastTheQueueBoundIsCaughtUp()
    {
        QFETCH(bool, follows);
        MessengerRig rig;
        rig.maxQueuedFrames = 8;
        rig.maxOpenChatMessages = 100;
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        messenger.setOpenChatFollowsNewest(follows);
        const QList<MessengerMessagePtr> reading = messenger.messages();
        bool readingKept = true;
        qsizetype mostHeld = 0;
        connect(&messenger, &MessengerController::changed, this, [&] {
            const QList<MessengerMessagePtr> &held = messenger.messages();
            mostHeld = std::max(mostHeld, held.size());
            readingKept = readingKept && held.mid(0, reading.size()) == reading;
        });
        qsizetype mostQueued = 0;
        connect(&messenger.connection(), &ReconnectingWebSocket::textReceived, this,
                [&] { mostQueued = std::max(mostQueued, messenger.queuedSocketFrames()); });
        floodPastTheQueueBound(rig, messenger, history);
        QVERIFY(!rig.backend.requestsTo("/messenger").isEmpty());
        QVERIFY2(mostQueued <= rig.maxQueuedFrames, qPrintable(QString::number(mostQueued)));
        QTRY_VERIFY(!messenger.catchingUp() && messenger.queuedSocketFrames() == 0);
        QVERIFY2(mostHeld <= 100 + 50, qPrintable(QString::number(mostHeld))); // a page past it at most
        if (!follows) {
            QVERIFY(readingKept);
            QVERIFY2(mostHeld <= 100, qPrintable(QString::number(mostHeld)));
            QVERIFY(messenger.newerMessagesToLoad());
            const QStringList held = messageIds(messenger);
            QCOMPARE(held, historyIds(history).mid(0, held.size())); // no gap among them
            rig.backend.clearRequests();
            messenger.setOpenChatFollowsNewest(true);
            QTRY_VERIFY(!messenger.newerMessagesToLoad() && !messenger.catchingUp());
            QCOMPARE(rig.backend.requestsTo("/messenger").size(), 1);
        }
        QCOMPARE(messageIds(messenger).value(messenger.messages().size() - 1), historyIds(history).last());
        loadEveryOlderPage(messenger);
        QCOMPARE(messageIds(messenger), historyIds(history));
        QCOMPARE(messenger.notificationCounter(), 0);
    }

    // A friend writes into another dialog during a burst that outruns the
    // batches: the dropped messages raise their notices when the list comes
    // again, and one the service's count already holds when its frame comes
    // late is neither counted nor told again.
    void droppedFramesKeepTheirNotices()
    {
        MessengerRig rig;
        rig.maxQueuedFrames = 8;
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        // The service has stored all eight by the time it lists them; the
        // frame of the eighth goes out after the list.
        rig.backend.route("POST", "/messenger", [&](const FakeRequest &) {
            return latestHistoryPage(history,
                                     MessengerJson::array({dialogJson(4, "Dee", 20008, 8, {{"lastMessage", "hi 8"}})}));
        });
        const auto friendWrites = [](int k) {
            return messageFrame("message/notify",
                                messageJson(QString("g%1").arg(k), 4, 20000 + k, QString("hi %1").arg(k)));
        };
        int written = 0;
        floodPastTheQueueBound(rig, messenger, history, [&](int sent) {
            if (sent % 25 == 12 && written < 7)
                rig.push(friendWrites(++written));
        });
        QCOMPARE(written, 7);
        QTRY_VERIFY(!messenger.catchingUp() && messenger.queuedSocketFrames() == 0);
        rig.push(friendWrites(8));
        history.push_back(messageJson("last", 3, 90000, "after"));
        rig.push(messageFrame("message/notify", history.back()));
        QTRY_COMPARE(messageIds(messenger).last(), QString("last"));
        QCOMPARE(listedDialog(messenger, 4)->unreadCount(), 8);
        QCOMPARE(messenger.unreadCount(), 8);
        QCOMPARE(messenger.notificationCounter(), 8);
        QCOMPARE(eventSummary(messenger), QString("4|Dee|hi 8"));
    }

    // A catch-up that fails (an error status, a time-out) is tried again,
    // further apart each time, while the chat is open and connected; until one
    // succeeds the chat does not say it holds everything.
    void aFailedCatchUpIsRetried_data()
    {
        QTest::addColumn<QList<int>>("failures"); // per failed round: its status, 0 for no reply in time
        QTest::newRow("an error status") << QList<int>{500};
        QTest::newRow("a time-out") << QList<int>{0};
        QTest::newRow("three in a row") << QList<int>{503, 0, 500};
    }
    void aFailedCatchUpIsRetried()
    {
        QFETCH(QList<int>, failures);
        MessengerRig rig;
        rig.maxQueuedFrames = 8;
        rig.api = std::make_unique<MessengerApi>(rig.backend.baseUrl(), rig.backend.webSocketUrl(),
                                                 std::chrono::milliseconds(1500));
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        qsizetype asked = 0;
        QList<bool> moreWhileRetrying;
        rig.backend.route("POST", "/messenger", [&](const FakeRequest &) {
            if (asked > 0)
                moreWhileRetrying << messenger.hasMoreMessages();
            if (asked >= failures.size())
                return latestHistoryPage(history);
            const int status = failures.at(asked++);
            if (status != 0)
                return FakeReply::json({{"error", "busy"}}, status);
            FakeReply late = latestHistoryPage(history);
            late.delayBeforeHeadersMs = 60000;
            return late;
        });
        floodPastTheQueueBound(rig, messenger, history);
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.backend.requestsTo("/messenger").size() > failures.size() && !messenger.catchingUp(), 20000);
        QVERIFY(moreWhileRetrying.size() >= failures.size() && !moreWhileRetrying.contains(false));
        loadEveryOlderPage(messenger);
        QCOMPARE(messageIds(messenger), historyIds(history));
        QVERIFY(!messenger.hasMoreMessages());
    }

    // A flood into the open chat holds at most the bound (and every unsent
    // copy): followed, the newest messages, the rest loading back on scroll; a
    // reader who scrolled up keeps the rows held, the newer ones waiting until
    // the reader is back at the end. Either way everything comes back, in order.
    void aFloodedChatHoldsOnlyItsBound_data()
    {
        QTest::addColumn<bool>("follows");
        QTest::newRow("followed") << true;
        QTest::newRow("scrolled up") << false;
    }
    void aFloodedChatHoldsOnlyItsBound()
    {
        QFETCH(bool, follows);
        MessengerRig rig;
        rig.maxOpenChatMessages = 10;
        auto &messenger = startWithOpenDialog(rig);
        QVERIFY(messenger.openChatFollowsNewest());
        MessengerJson history;
        serveHistory(rig, history);
        rig.backend.route("POST", "/message/send", FakeReply::json({{"error", "down"}}, 500));
        awaitTask(messenger.sendMessage(QStringLiteral("unsent")));
        QCOMPARE(messenger.messages().size(), 3);
        messenger.setOpenChatFollowsNewest(follows);
        qsizetype mostHeld = 0;
        for (int i = 0; i < 40; ++i) {
            history.push_back(messageJson(QString("f%1").arg(i), 3, 10000 + i, "flood"));
            messenger.applySocketFrame(frameText(messageFrame("message/notify", history.back())));
            mostHeld = std::max(mostHeld, messenger.messages().size());
        }
        QCOMPARE(mostHeld, 10);
        QCOMPARE(messenger.messages().size(), 10);
        const MessengerMessagePtr oldest = messenger.messages().first();
        QVERIFY(oldest->failed()); // the unsent copy, oldest of all, stays
        QCOMPARE(messenger.newerMessagesToLoad(), !follows);
        if (!follows) {
            // The rows under the reader, from the first on.
            QCOMPARE(messageIds(messenger).mid(1, 3), (QStringList{"m1", "m2", "f0"}));
            QVERIFY(rig.backend.requestsTo("/messenger").isEmpty());
            messenger.setOpenChatFollowsNewest(true);
            QTRY_VERIFY(!messenger.newerMessagesToLoad() && !messenger.catchingUp());
        }
        QCOMPARE(messageIds(messenger).last(), QString("f39"));
        QVERIFY(messenger.hasMoreMessages() || !follows);
        // Older pages are never cut, so everything comes back, in order.
        loadEveryOlderPage(messenger);
        QStringList held = messageIds(messenger);
        held.removeAll(oldest->id());
        QCOMPARE(held, historyIds(history));
    }

    // A change to a message older than the held run, while older ones remain
    // to load, leaves the held messages alone: paging from the run's oldest
    // message then reaches every message once, in order, the changed one as
    // the service now has it. One inside the run changes at once.
    void aChangeToAnOlderMessageKeepsTheHistoryWhole_data()
    {
        QTest::addColumn<QString>("change"); // "edited", "deleted", "pinned" or "own edit"
        QTest::addColumn<bool>("trimmed");   // held after a flood's trim, else the newest page of a long chat
        QTest::addColumn<int>("target");     // index in the history; negative counts from its end
        for (const char *change : {"edited", "deleted", "pinned"}) {
            QTest::addRow("%s, newest page held", change) << QString(change) << false << 9;
            QTest::addRow("%s, after a trim", change) << QString(change) << true << 9;
        }
        QTest::newRow("own edit, after a trim") << "own edit" << true << 0;
        QTest::newRow("edited inside the held run") << "edited" << false << -5;
    }
    void aChangeToAnOlderMessageKeepsTheHistoryWhole()
    {
        QFETCH(QString, change);
        QFETCH(bool, trimmed);
        QFETCH(int, target);
        MessengerRig rig;
        auto &messenger = startWithOpenDialog(rig);
        MessengerJson history;
        serveHistory(rig, history);
        const MessengerMessagePtr first = messenger.messages().first();
        if (trimmed) {
            // A followed chat keeps its newest 3 000 of the flood.
            for (int i = 0; i < 3100; ++i) {
                history.push_back(messageJson(QString("f%1").arg(i), 3, 10000 + i, "flood"));
                messenger.applySocketFrame(frameText(messageFrame("message/notify", history.back())));
            }
            QCOMPARE(messenger.messages().size(), MessengerControllerOptions{}.maxOpenChatMessages);
        } else {
            for (int i = 0; i < 198; ++i)
                history.push_back(messageJson(QString("h%1").arg(i), 3, 1000 + i * 10, "old"));
            awaitTask(messenger.openDialogById(3));
            QCOMPARE(messenger.messages().size(), 50);
        }
        QVERIFY(messenger.hasMoreMessages());
        const int index = target < 0 ? int(history.size()) + target : target;
        MessengerJson &changed = history[size_t(index)];
        const QString changedId = QString::fromStdString(changed["id"].get<std::string>());
        const bool held = messageIds(messenger).contains(changedId);
        QCOMPARE(held, target < 0);

        const QStringList before = messageIds(messenger);
        if (change == "own edit") {
            changed["text"] = "mine, edited";
            changed["edited"] = true;
            rig.backend.route("POST", "/message/edit", FakeReply::json({{"message", changed}}));
            awaitTask(messenger.editMessage(*first, "mine, edited"));
            QCOMPARE(messenger.error(), std::nullopt);
        } else {
            std::optional<MessengerJson> dialog;
            if (change == "edited") {
                changed["text"] = "edited";
                changed["edited"] = true;
            } else if (change == "deleted") {
                changed["text"] = "";
                changed["deleted"] = true;
            } else {
                changed["pinned"] = true;
                dialog = dialogJson(3, "Cid", 3000, 0, {{"pinnedMessage", changed}});
            }
            messenger.applySocketFrame(frameText(messageFrame("message/" + change, changed, dialog)));
        }
        if (change == "pinned")
            QCOMPARE(messenger.activeDialog()->pinnedMessage()->id(), changedId); // the dialog is still upserted
        QCOMPARE(messageIds(messenger), before);
        if (held)
            QCOMPARE(messenger.messages().at(before.indexOf(changedId))->text(), QString("edited"));

        for (int page = 0; page < 100 && messenger.hasMoreMessages(); ++page)
            awaitTask(messenger.loadOlderMessages());
        QCOMPARE(messageIds(messenger), historyIds(history));
        const MessengerMessagePtr shown = messenger.messages().at(index);
        QCOMPARE(shown->text(), QString::fromStdString(changed["text"].get<std::string>()));
        QCOMPARE(shown->edited(), changed.value("edited", false));
        QCOMPARE(shown->deleted(), changed.value("deleted", false));
        QCOMPARE(shown->pinned(), changed.value("pinned", false));
    }

    // The socket takes the largest real event and refuses a larger frame
    // before it is buffered: that connection ends, the next one carries on.
    void frameOverTheBoundIsRefused()
    {
        MessengerRig rig;
        auto &messenger = startWithOpenDialog(rig);
        QVERIFY(rig.waitConnected());
        QCOMPARE(messenger.connection().socketFrameLimit(), quint64(1024 * 1024));
        QCOMPARE(messenger.connection().socketMessageLimit(), quint64(1024 * 1024));
        // Every text at its bound, every code unit one the JSON escapes as \uXXXX.
        const auto escaped = [](int units) { return QString(units, QChar(0x01)).toStdString(); };
        const std::string address = "https://cdn.example/" + std::string(2000, 'p');
        const MessengerJson picture{{"originalUrl", address}, {"thumbnailUrl", address}};
        MessengerJson message = messageJson("big", 3, 9000, QString(500, QChar(0x01)),
                                            {{"fromUserId", escaped(128)},
                                             {"fromLogin", escaped(15)},
                                             {"clientMessageId", escaped(128)},
                                             {"avatar", picture}});
        MessengerJson members = MessengerJson::array();
        for (int i = 0; i < 150; ++i)
            members.push_back({{"userId", escaped(128)},
                               {"login", escaped(15)},
                               {"avatar", picture},
                               {"isOwner", false},
                               {"isAdmin", false}});
        const MessengerJson dialog = dialogJson(3, QString(120, QChar(0x01)), 9000, 0,
                                                {{"isGroup", true},
                                                 {"description", escaped(500)},
                                                 {"lastMessage", escaped(500)},
                                                 {"pinnedMessage", message},
                                                 {"avatar", picture},
                                                 {"members", members}});
        const MessengerJson largest = messageFrame("message/notify", message, dialog);
        QVERIFY(frameText(largest).toUtf8().size() > 700 * 1024);
        QVERIFY(frameText(largest).toUtf8().size() < 1024 * 1024);
        rig.push(largest);
        QTRY_VERIFY(messageIds(messenger).contains("big"));

        rig.push(messageFrame("message/notify", messageJson("huge", 3, 9100, QString(1024 * 1024, QLatin1Char('a')))));
        QTRY_COMPARE(rig.backend.webSocketAttempts().size(), 2);
        QVERIFY(rig.waitConnected());
        // Signed in again and caught up: what comes next joins the chat.
        rig.push({{"type", "auth"}, {"auth", "success"}});
        QTRY_VERIFY(!rig.backend.requestsTo("/messenger").isEmpty() && !messenger.catchingUp());
        rig.push(messageFrame("message/notify", messageJson("after", 3, 9200, "after")));
        QTRY_VERIFY(messageIds(messenger).contains("after"));
        QVERIFY(!messageIds(messenger).contains("huge"));
        QCOMPARE(messenger.error(), std::nullopt);
    }

    // Every socket sign-in fetches the list again, silently: frames may have
    // been missed while the connection was down, also with dialogs held.
    void authSuccessCatchesUp_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("auth");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("empty list") << false << "success" << 1;
        QTest::newRow("dialogs held") << true << "success" << 1;
        QTest::newRow("not a success") << false << "expired" << 0;
    }
    void authSuccessCatchesUp()
    {
        QFETCH(bool, listed);
        QFETCH(QString, auth);
        QFETCH(int, refreshes);
        MessengerRig rig;
        if (listed)
            rig.serveList(MessengerJson::array({dialogJson(1, "Ann", 1000)}));
        auto &messenger = rig.start();
        rig.backend.clearRequests();
        rig.serveList(MessengerJson::array({dialogJson(2, "Bob", 1000)}));
        QList<bool> loadingAtChange;
        connect(&messenger, &MessengerController::changed, this, [&] { loadingAtChange << messenger.loading(); });
        messenger.applySocketFrame(frameText({{"type", "auth"}, {"auth", auth.toStdString()}}));
        if (refreshes) {
            QTRY_COMPARE(dialogIds(messenger), QList<qint64>{2});
            QVERIFY(!loadingAtChange.contains(true)); // silent
        } else {
            QTest::qWait(200); // no refresh may start: nothing to wait for
        }
        QCOMPARE(rig.backend.requestsTo("/messenger").size(), refreshes);
        QCOMPARE(messenger.error(), std::nullopt);
    }

    // A chat opened as the window starts, before its connection first signs
    // in (the messenger window's dialog): its page may have been made before
    // the connection listened, so the sign-in asks for the chat again, whatever
    // the list's last-message time says (a list may lag behind the history).
    void chatOpenedBeforeTheFirstSignInIsAskedForAgain_data()
    {
        QTest::addColumn<int>("pageDelayMs");
        QTest::addColumn<bool>("postedBeforeListening");
        QTest::addColumn<bool>("listLags");
        QTest::newRow("page before the sign-in") << 0 << false << false;
        QTest::newRow("page on its way at the sign-in") << 1500 << false << false;
        QTest::newRow("a message before the connection listened") << 0 << true << false;
        QTest::newRow("the list lags behind that message") << 0 << true << true;
    }
    void chatOpenedBeforeTheFirstSignInIsAskedForAgain()
    {
        QFETCH(int, pageDelayMs);
        QFETCH(bool, postedBeforeListening);
        QFETCH(bool, listLags);
        MessengerRig rig;
        MessengerJson messages =
            MessengerJson::array({messageJson("m1", 5, 100, "one"), messageJson("m2", 5, 200, "two")});
        rig.backend.route("POST", "/messenger", [&messages, pageDelayMs, listLags](const FakeRequest &request) {
            const bool chat = request.json().value("dialogId", 0) == 5;
            const qint64 last = listLags ? messengerMs(200) : messages.back()["mills"].get<qint64>();
            const MessengerJson dialogs = MessengerJson::array({dialogJson(5, "Eve", last - messengerMs(0))});
            return delayedJson(messengerList(dialogs, chat ? messages : MessengerJson::array()),
                               chat ? pageDelayMs : 0);
        });
        auto &messenger = rig.start(sampleUser(), false);
        auto initializing = messenger.initialize();
        auto opening = messenger.openDialogById(5);
        awaitTask(std::move(initializing));
        if (pageDelayMs == 0)
            awaitTask(std::move(opening));
        QCOMPARE(messageIds(messenger), pageDelayMs == 0 ? QStringList({"m1", "m2"}) : QStringList());
        if (postedBeforeListening)
            messages.push_back(messageJson("m3", 5, 300, "between"));
        messenger.applySocketFrame(frameText({{"type", "auth"}, {"auth", "success"}}));
        if (pageDelayMs > 0)
            awaitTask(std::move(opening));
        const QStringList shown = postedBeforeListening ? QStringList({"m1", "m2", "m3"}) : QStringList({"m1", "m2"});
        QTRY_VERIFY(!messenger.catchingUp() && messageIds(messenger) == shown);
        int asked = 0;
        for (const MessengerJson &body : rig.bodies("/messenger"))
            asked += body.value("dialogId", 0) == 5 ? 1 : 0;
        QCOMPARE(asked, 2);
        QCOMPARE(messenger.activeDialogId(), qint64(5));
        QCOMPARE(messenger.error(), std::nullopt);
    }

    // A send made before that sign-in: its copy, delivered past more messages
    // than a page holds that the connection never told, leaves no hole before
    // it that paging back would skip.
    void aSendBeforeTheFirstSignInLeavesNoHole()
    {
        MessengerRig rig;
        MessengerJson history;
        auto &messenger = startWithOpenDialog(rig);
        serveHistory(rig, history);
        for (int i = 0; i < 60; ++i)
            history.push_back(messageJson(QString("b%1").arg(i), 3, 1000 + i, "between"));
        rig.backend.route("POST", "/message/send", [&history](const FakeRequest &request) {
            const MessengerJson clientId = request.json()["clientMessageId"];
            history.push_back(messageJson("mine", 3, 5000, "mine", {{"userId", "7"}, {"clientMessageId", clientId}}));
            return FakeReply::json({{"message", history.back()}});
        });
        awaitTask(messenger.sendMessage("mine"));
        QVERIFY(rig.waitConnected());
        rig.push({{"type", "auth"}, {"auth", "success"}});
        QTRY_VERIFY(!messenger.catchingUp() && rig.backend.requestsTo("/messenger").size() >= 1
                    && messageIds(messenger).endsWith("mine"));
        loadEveryOlderPage(messenger);
        QCOMPARE(messageIds(messenger), historyIds(history));
    }

    // Messages posted while the socket was down reach the open chat once it is
    // signed in again: merged into what is held, or, when more came than one
    // page holds, in place of it (older ones then load as before). Either way a
    // message the connection brought meanwhile stays, and an unsent copy stays
    // until the page holds the service's copy of it.
    void openChatCatchesUpAfterAReconnect_data()
    {
        QTest::addColumn<MessengerJson>("page");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("moreBefore"); // older messages to load
        // The pending copy's id: the rig's clock and the two messages held when it is sent.
        const QString pending = QStringLiteral("launcher-%1-2").arg(messengerMs(0) * 1000);
        const MessengerJson mine =
            messageJson("s1", 3, 700, "mine",
                        {{"clientMessageId", pending.toStdString()}, {"userId", sampleUser().userId().toStdString()}});
        // A peer can copy the id it saw; that delivers nothing of ours.
        const MessengerJson spoof =
            messageJson("s9", 3, 650, "spoof", {{"clientMessageId", pending.toStdString()}, {"userId", "8"}});
        QTest::newRow("one new message") << MessengerJson::array({messageJson("m1", 3, 100, "one"),
                                                                  messageJson("m2", 3, 200, "two"),
                                                                  messageJson("m3", 3, 300, "while down"), mine})
                                         << false << QStringList{"m1", "m2", "m3", "s1", "f1"} << false;
        QTest::newRow("more than a page")
            << MessengerJson::array({messageJson("x1", 3, 500, "a"), messageJson("x2", 3, 600, "b"), mine}) << true
            << QStringList{"x1", "x2", "s1", "f1"} << true;
        QTest::newRow("more than a page, mine not in it yet")
            << MessengerJson::array({messageJson("x1", 3, 500, "a"), messageJson("x2", 3, 600, "b")}) << true
            << QStringList{pending, "x1", "x2", "f1"} << true;
        // The new connection's first frame comes before the page that holds it
        // too: that is no sign the page meets what is held.
        QTest::newRow("more than a page, the fresh one in it too") << MessengerJson::array(
            {messageJson("x1", 3, 500, "a"), messageJson("x2", 3, 600, "b"), mine, messageJson("f1", 3, 9999, "fresh")})
                                                                   << true << QStringList{"x1", "x2", "s1", "f1"}
                                                                   << true;
        // Edits and deletes told while down are lost too: the rows held before the page go.
        QTest::newRow("one page more, reaching back to what is held")
            << MessengerJson::array({messageJson("m2", 3, 200, "two"), messageJson("x1", 3, 500, "a"), mine,
                                     messageJson("f1", 3, 9999, "fresh")})
            << true << QStringList{"m2", "x1", "s1", "f1"} << true;
        QTest::newRow("more than a page, a peer reuses mine's client id")
            << MessengerJson::array({messageJson("x1", 3, 500, "a"), spoof, messageJson("x2", 3, 600, "b")}) << true
            << QStringList{pending, "x1", "x2", "s9", "f1"} << true;
    }
    void openChatCatchesUpAfterAReconnect()
    {
        QFETCH(MessengerJson, page);
        QFETCH(bool, hasMore);
        QFETCH(QStringList, shown);
        QFETCH(bool, moreBefore);
        MessengerRig rig;
        auto &messenger = startWithOpenDialog(rig);
        QVERIFY(rig.waitConnected());
        rig.backend.dropWebSocketClient(rig.backend.webSocketClientIds().value(0));
        QTRY_VERIFY(!messenger.connection().isOpen());
        rig.backend.route("POST", "/message/send", delayedJson(MessengerJson::object(), 1500));
        auto sending = messenger.sendMessage(QStringLiteral("mine"));
        rig.serveList(MessengerJson::array({dialogJson(3, "Cid", 9000, 1), dialogJson(4, "Dee", 2000)}), page, hasMore);
        QTRY_VERIFY(rig.backend.webSocketClientIds() == QList<int>{2} && messenger.connection().isOpen());
        QTRY_COMPARE(rig.backend.webSocketFramesFrom(2).size(), 1); // signed in again
        int received = 0;
        connect(&messenger.connection(), &ReconnectingWebSocket::textReceived, this, [&] { ++received; });
        rig.push(messageFrame("message/notify", messageJson("f1", 3, 9999, "fresh")));
        QTRY_VERIFY(received == 1 && messenger.queuedSocketFrames() == 0);
        // Past what was missed: it waits for the catch-up, so no row lies past a gap.
        QVERIFY(!messageIds(messenger).contains("f1"));
        rig.push({{"type", "auth"}, {"auth", "success"}});
        QTRY_COMPARE(messageIds(messenger), shown);
        QCOMPARE(messenger.activeDialogId(), qint64(3));
        QCOMPARE(messenger.hasMoreMessages(), moreBefore);
        QCOMPARE(dialogIds(messenger), (QList<qint64>{3, 4}));
        QCOMPARE(listedDialog(messenger, 3)->unreadCount(), 0);
        QTRY_VERIFY(!rig.backend.requestsTo("/dialog/read").isEmpty());
        QCOMPARE(rig.bodies("/messenger").value(0)["dialogId"], MessengerJson(3));
        if (moreBefore) {
            // Older ones load from the oldest message the service knows: an unsent copy's id is ours alone.
            rig.backend.route("POST", "/message/list",
                              FakeReply::json({{"messages", MessengerJson::array()}, {"hasMore", false}}));
            awaitTask(messenger.loadOlderMessages());
            const QString oldest = shown.at(shown.first().startsWith(QStringLiteral("launcher-")) ? 1 : 0);
            QCOMPARE(rig.bodies("/message/list").value(0)["beforeMessageId"], MessengerJson(oldest.toStdString()));
        }
        awaitTask(std::move(sending));
    }

    // A refused sign-in (the service forgot the token) is tried again on a new
    // connection after the delay, until one is accepted; that one catches up.
    void refusedSignInIsRetried()
    {
        MessengerRig rig;
        int signIns = 0;
        connect(&rig.backend, &FakeBackend::webSocketFrameReceived, this, [&] {
            ++signIns;
            rig.push({{"type", "auth"}, {"auth", signIns == 1 ? "failed" : "success"}});
        });
        auto &messenger = rig.start();
        rig.backend.clearRequests();
        rig.serveList(MessengerJson::array({dialogJson(2, "Bob", 1000)}));
        QTRY_COMPARE(signIns, 2);
        const auto attempts = rig.backend.webSocketAttempts();
        QCOMPARE(attempts.size(), 2);
        QVERIFY(attempts[1].startedAtMs - attempts[0].endedAtMs >= rig.reconnectDelay.count() - 30);
        QCOMPARE(rig.backend.webSocketFramesFrom(2), rig.backend.webSocketFramesFrom(1));
        QTRY_COMPARE(dialogIds(messenger), QList<qint64>{2});
        QVERIFY(messenger.connection().isOpen());
        QTest::qWait(int(2 * rig.reconnectDelay.count()));
        QCOMPARE(rig.backend.webSocketAttempts().size(), 2); // accepted: no more attempts
    }

    // Unread counts from the service stay within 0..the bound: a negative one
    // would hide other dialogs' unread messages in the total, and a notify on
    // the largest must not overflow.
    void unreadCountsStayInBounds_data()
    {
        QTest::addColumn<MessengerJson>("unread");
        QTest::addColumn<bool>("inFrame"); // the count comes with the notify frame's dialog
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("afterNotify");
        constexpr int bound = MessengerDialog::kMaxUnreadCount;
        QTest::newRow("negative") << MessengerJson(-5) << false << 0 << 1;
        QTest::newRow("number as text") << MessengerJson("12") << false << 12 << 13;
        QTest::newRow("text that is no number") << MessengerJson("many") << false << 0 << 1;
        QTest::newRow("just under the bound") << MessengerJson(bound - 1) << false << bound - 1 << bound;
        QTest::newRow("int max") << MessengerJson(std::numeric_limits<int>::max()) << false << bound << bound;
        QTest::newRow("past 32 bits") << MessengerJson(qint64(5'000'000'000)) << false << bound << bound;
        QTest::newRow("int max in the frame") << MessengerJson(std::numeric_limits<int>::max()) << true << 0 << bound;
    }
    void unreadCountsStayInBounds()
    {
        QFETCH(MessengerJson, unread);
        QFETCH(bool, inFrame);
        QFETCH(int, stored);
        QFETCH(int, afterNotify);
        MessengerRig rig;
        const MessengerJson counted = dialogJson(5, "Eve", 1000, 0, {{"unread", unread}});
        rig.serveList(
            MessengerJson::array({inFrame ? dialogJson(5, "Eve", 1000) : counted, dialogJson(6, "Fay", 900, 2)}));
        auto &messenger = rig.start();
        QCOMPARE(listedDialog(messenger, 5)->unreadCount(), stored);
        QCOMPARE(messenger.unreadCount(), stored + 2);
        messenger.applySocketFrame(frameText(messageFrame("message/notify", messageJson("n", 5, 9000, "hi"),
                                                          inFrame ? std::optional(counted) : std::nullopt)));
        QCOMPARE(listedDialog(messenger, 5)->unreadCount(), afterNotify);
        QCOMPARE(messenger.unreadCount(), afterNotify + 2);
    }

    // A connection that opens after dispose is closed at once; nothing retries.
    void nothingConnectsAfterDispose()
    {
        MessengerRig rig;
        rig.backend.scriptWebSocketHandshakes({WebSocketHandshake::accept(300)});
        auto &messenger = rig.start();
        QTRY_COMPARE(rig.backend.webSocketAttempts().size(), 1);
        messenger.dispose();
        // Once the fake has seen the connection end, its late answer finds nothing to accept.
        QTRY_VERIFY(rig.backend.webSocketAttempts().first().endedAtMs >= 0);
        QCOMPARE(rig.backend.webSocketClientCount(), 0);
        QCOMPARE(rig.backend.webSocketAttempts().size(), 1);
        QVERIFY(rig.backend.webSocketFrames().isEmpty());
        QVERIFY(!messenger.connection().isReconnectPending());
    }
};

QTEST_GUILESS_MAIN(MessengerConnectionTest)
#include "test_messenger_connection.moc"
