// The open chat's edges over a stateful service: a send while newer messages
// wait, a scroll-up during a flood's catch-up, a page back overtaken by the
// bound, a latest page far longer than asked, an opening page or a catch-up
// that fails, and held rows changed among dropped frames. Whatever the order,
// the chat never shows a row past a gap, and everything comes back, once, in
// order and as the service has it.
#include "messenger_history.h"

using namespace velmoro;
using namespace velmoro::testing;

namespace {

QStringList deliveredIds(const MessengerController &messenger)
{
    QStringList ids;
    for (const MessengerMessagePtr &message : messenger.messages()) {
        if (!message->pending() && !message->failed())
            ids << message->id();
    }
    return ids;
}

// The delivered rows are one run of the history, without a hole.
bool unbrokenRun(const QStringList &held, const QStringList &history)
{
    if (held.isEmpty())
        return true;
    const qsizetype from = history.indexOf(held.first());
    return from >= 0 && history.mid(from, held.size()) == held;
}

// The held rows that differ from the service's history (text, deleted, pinned).
QStringList staleRows(const MessengerController &messenger, const MessengerJson &history)
{
    QStringList stale;
    for (const MessengerMessagePtr &row : messenger.messages()) {
        const auto service = std::find_if(history.cbegin(), history.cend(), [&row](const MessengerJson &message) {
            return message["id"] == row->id().toStdString();
        });
        if (service == history.cend())
            continue;
        if (row->text().toStdString() != (*service)["text"] || row->deleted() != service->value("deleted", false)
            || row->pinned() != service->value("pinned", false))
            stale << row->id();
    }
    return stale;
}

// Messages h0, h1, ... of dialog 3 told live, so that the chat holds them.
void receiveHeld(MessengerController &messenger, MessengerJson &history, int count)
{
    for (int i = 0; i < count; ++i) {
        history.push_back(messageJson(QString("h%1").arg(i), 3, 1000 + i, QString("held %1").arg(i)));
        messenger.applySocketFrame(frameText(messageFrame("message/notify", history.back())));
    }
}

// A change the service made whose frame the chat never got.
void changeOnService(MessengerJson &history, const char *id, const MessengerJson &fields)
{
    for (auto &message : history) {
        if (message["id"] == id)
            message.update(fields);
    }
}

// Every change of the controller checked against the service's history.
struct RunWatch {
    const MessengerController &messenger;
    const MessengerJson &history;
    QString broken;
    qsizetype mostHeld = 0;
    bool emptied = false;

    void check()
    {
        const QStringList held = deliveredIds(messenger);
        mostHeld = std::max(mostHeld, messenger.messages().size());
        emptied = emptied || messenger.messages().isEmpty();
        if (broken.isEmpty() && !unbrokenRun(held, historyIds(history)))
            broken = held.join(' ');
    }
};

} // namespace

class MessengerChatEdgesTest : public QObject {
    Q_OBJECT
private slots:
    // A message the player sends while scrolled up, with newer ones waiting:
    // its copy stays in view, nothing delivered lands past the gap, and the
    // send takes the reader to the newest messages, the sent one after them.
    void aSendWhileNewerWaitKeepsTheChatWhole_data()
    {
        QTest::addColumn<bool>("echoFirst");
        QTest::newRow("the echo before the reply") << true;
        QTest::newRow("the reply before the echo") << false;
    }
    void aSendWhileNewerWaitKeepsTheChatWhole()
    {
        QFETCH(bool, echoFirst);
        MessengerRig rig;
        rig.maxQueuedFrames = 8;
        rig.maxOpenChatMessages = 100;
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        messenger.setOpenChatFollowsNewest(false);
        floodPastTheQueueBound(rig, messenger, history);
        QTRY_VERIFY(!messenger.catchingUp() && messenger.queuedSocketFrames() == 0);
        QVERIFY(messenger.newerMessagesToLoad());

        MessengerJson sent;
        rig.backend.route("POST", "/message/send", [&](const FakeRequest &request) {
            sent = messageJson("s1", 3, 900000, "mine",
                               {{"clientMessageId", request.json().value("clientMessageId", std::string())},
                                {"userId", sampleUser().userId().toStdString()}});
            history.push_back(sent);
            if (echoFirst)
                rig.push(messageFrame("message/my", sent));
            return delayedJson({{"message", sent}}, echoFirst ? 300 : 0);
        });
        RunWatch watch{messenger, history};
        bool mineShown = true;
        connect(&messenger, &MessengerController::changed, this, [&] {
            watch.check();
            const bool shown = std::any_of(messenger.messages().cbegin(), messenger.messages().cend(),
                                           [](const MessengerMessagePtr &m) { return m->text() == "mine"; });
            mineShown = mineShown && shown;
        });
        awaitTask(messenger.sendMessage(QStringLiteral("mine")));
        if (!echoFirst)
            rig.push(messageFrame("message/my", sent));
        QVERIFY2(watch.broken.isEmpty(), qPrintable(watch.broken));
        QVERIFY(mineShown);
        QTRY_VERIFY(messenger.openChatFollowsNewest() && !messenger.newerMessagesToLoad() && !messenger.catchingUp());
        QTRY_COMPARE(messageIds(messenger).value(messenger.messages().size() - 1), QString("s1"));
        QVERIFY2(watch.broken.isEmpty(), qPrintable(watch.broken));
        QVERIFY(mineShown);
        loadEveryOlderPage(messenger);
        QCOMPARE(messageIds(messenger), historyIds(history));
        QVERIFY(!messenger.hasMoreMessages());
    }

    // The wheel rolled up while a flood's catch-ups replace a followed chat:
    // the rows stay, and nothing is dropped for a point the chat left behind.
    void aScrollUpDuringAFloodsCatchUpKeepsTheRows()
    {
        MessengerRig rig;
        rig.maxQueuedFrames = 8;
        rig.maxOpenChatMessages = 100;
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        rig.backend.route("POST", "/messenger", [&](const FakeRequest &) {
            FakeReply reply = latestHistoryPage(history);
            reply.delayBeforeHeadersMs = 600;
            return reply;
        });
        RunWatch watch{messenger, history};
        connect(&messenger, &MessengerController::changed, this, [&] { watch.check(); });
        const auto burst = [&](int count) {
            for (int i = 0; i < count; ++i) {
                history.push_back(messageJson(QString("f%1").arg(history.size()), 3, 10000 + history.size(), "flood"));
                rig.push(messageFrame("message/notify", history.back()));
            }
        };
        burst(400); // outruns the batches: the first catch-up
        QTRY_COMPARE(rig.backend.requestsTo("/messenger").size(), 1);
        burst(400); // dropped again while it is on its way
        QTRY_COMPARE(rig.backend.requestsTo("/messenger").size(), 2);
        messenger.setOpenChatFollowsNewest(false);
        QTRY_VERIFY(!messenger.catchingUp() && messenger.queuedSocketFrames() == 0);
        QVERIFY(!messenger.messages().isEmpty());
        QVERIFY(!watch.emptied);
        QVERIFY2(watch.broken.isEmpty(), qPrintable(watch.broken));
        messenger.setOpenChatFollowsNewest(true);
        QTRY_VERIFY(!messenger.newerMessagesToLoad() && !messenger.catchingUp());
        QCOMPARE(messageIds(messenger).last(), historyIds(history).last());
        loadEveryOlderPage(messenger);
        QCOMPARE(messageIds(messenger), historyIds(history));
    }

    // A page back that lands after the bound let its starting row go is
    // dropped, as a page for a chat since left is; paging on brings it all.
    void aPageBackOvertakenByTheBoundIsDropped()
    {
        MessengerRig rig;
        rig.maxOpenChatMessages = 10;
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        for (int i = 0; i < 20; ++i) {
            history.push_back(messageJson(QString("f%1").arg(i), 3, 10000 + i, "flood"));
            messenger.applySocketFrame(frameText(messageFrame("message/notify", history.back())));
        }
        QCOMPARE(messenger.messages().first()->id(), QString("f10"));
        rig.backend.route("POST", "/message/list", [&](const FakeRequest &request) {
            const std::string before = request.json().value("beforeMessageId", std::string());
            MessengerJson page = MessengerJson::array();
            for (const auto &message : history) {
                if (message["id"] == before)
                    break;
                page.push_back(message);
            }
            return delayedJson({{"messages", page}, {"hasMore", false}}, 300);
        });
        auto paging = messenger.loadOlderMessages();
        QTRY_COMPARE(rig.backend.requestsTo("/message/list").size(), 1);
        // One message while the page is on its way: the bound lets f10 go.
        history.push_back(messageJson("f20", 3, 10020, "flood"));
        messenger.applySocketFrame(frameText(messageFrame("message/notify", history.back())));
        awaitTask(std::move(paging));
        QVERIFY2(unbrokenRun(deliveredIds(messenger), historyIds(history)),
                 qPrintable(deliveredIds(messenger).join(' ')));
        QVERIFY(messenger.hasMoreMessages());
        loadEveryOlderPage(messenger);
        QCOMPARE(messageIds(messenger), historyIds(history));
    }

    // A service that answers a catch-up with every message it has: the chat
    // still holds its bound, and the rest loads back page by page.
    void aLatestPageLongerThanTheBoundIsCut()
    {
        MessengerRig rig;
        rig.maxQueuedFrames = 8;
        rig.maxOpenChatMessages = 100;
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        rig.backend.route("POST", "/messenger", [&](const FakeRequest &) {
            return FakeReply::json(
                messengerList(MessengerJson::array({dialogJson(3, "Cid", 3000)}), history, history.size() > 50));
        });
        RunWatch watch{messenger, history};
        connect(&messenger, &MessengerController::changed, this, [&] { watch.check(); });
        floodPastTheQueueBound(rig, messenger, history);
        QTRY_VERIFY(!messenger.catchingUp() && messenger.queuedSocketFrames() == 0);
        QVERIFY2(watch.mostHeld <= 100, qPrintable(QString::number(watch.mostHeld)));
        QVERIFY2(watch.broken.isEmpty(), qPrintable(watch.broken));
        QCOMPARE(messageIds(messenger).last(), historyIds(history).last());
        loadEveryOlderPage(messenger);
        QCOMPARE(messageIds(messenger), historyIds(history));
    }

    // Held rows deleted, edited and pinned while frames were dropped, under a
    // reader who scrolled up: the rows are fetched again a page back at a
    // time, the page holding the rows in view first, until each reads as the
    // service has it; a page that fails is asked again.
    void heldRowsChangedAmongDroppedFramesAreRefreshed_data()
    {
        QTest::addColumn<bool>("firstPageFails");
        QTest::newRow("pages answered") << false;
        QTest::newRow("the first page fails") << true;
    }
    void heldRowsChangedAmongDroppedFramesAreRefreshed()
    {
        QFETCH(bool, firstPageFails);
        MessengerRig rig;
        rig.maxQueuedFrames = 8;
        rig.maxOpenChatMessages = 100;
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        receiveHeld(messenger, history, 60);
        messenger.setOpenChatFollowsNewest(false, "h30");
        // Their frames go with the dropped ones: only the service has the changes.
        const auto change = [&history](const char *id, const MessengerJson &fields) {
            changeOnService(history, id, fields);
        };
        for (const char *id : {"m2", "h5", "h29", "h30", "h45"})
            change(id, {{"deleted", true}, {"text", ""}});
        change("h10", {{"text", "edited"}, {"edited", true}});
        change("h31", {{"pinned", true}});
        const QStringList stale = staleRows(messenger, history);
        QCOMPARE(stale.size(), 7);

        bool failed = !firstPageFails;
        rig.backend.route("POST", "/message/list", [&](const FakeRequest &request) {
            if (!std::exchange(failed, true))
                return FakeReply::json({{"error", "busy"}}, 500);
            return olderHistoryPage(history, request);
        });
        floodPastTheQueueBound(rig, messenger, history);
        QTRY_VERIFY(!messenger.catchingUp() && !messenger.refreshingHeldRows() && messenger.queuedSocketFrames() == 0);
        QVERIFY(!messenger.openChatFollowsNewest());
        for (const QString &id : stale)
            QVERIFY2(messageIds(messenger).contains(id), qPrintable(id)); // still under the reader
        QVERIFY2(staleRows(messenger, history).isEmpty(), qPrintable(staleRows(messenger, history).join(' ')));
        // The page holding the newest row in view came first.
        const QList<MessengerJson> pages = rig.bodies("/message/list");
        QVERIFY(pages.size() >= (firstPageFails ? 3 : 2));
        QCOMPARE(pages.first().value("beforeMessageId", std::string()), std::string("h31"));

        messenger.setOpenChatFollowsNewest(true);
        QTRY_VERIFY(!messenger.newerMessagesToLoad() && !messenger.catchingUp());
        loadEveryOlderPage(messenger);
        QCOMPARE(messageIds(messenger), historyIds(history));
        QVERIFY2(staleRows(messenger, history).isEmpty(), qPrintable(staleRows(messenger, history).join(' ')));
    }

    // While the socket is down, the service still answers: a send's reply
    // that cannot join the run yet asks for the newest page at once, which
    // shows it delivered; the next live message waits for the sign-in's page.
    void aSendWhileTheSocketIsDownIsShownDelivered()
    {
        MessengerRig rig;
        rig.reconnectDelay = std::chrono::milliseconds(60000);
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        rig.backend.dropWebSocketClient(rig.backend.webSocketClientIds().value(0));
        QTRY_VERIFY(!messenger.connection().isOpen());
        history.push_back(messageJson("m3", 3, 300, "while down"));
        rig.backend.route("POST", "/message/send", [&history](const FakeRequest &request) {
            history.push_back(messageJson("s1", 3, 400, "mine",
                                          {{"clientMessageId", request.json()["clientMessageId"]},
                                           {"userId", sampleUser().userId().toStdString()}}));
            return FakeReply::json({{"message", history.back()}});
        });
        rig.backend.clearRequests();
        awaitTask(messenger.sendMessage(QStringLiteral("mine")));
        QTRY_COMPARE(messageIds(messenger), (QStringList{"m1", "m2", "m3", "s1"}));
        QVERIFY(!messenger.messages().last()->pending());
        QCOMPARE(rig.bodies("/messenger").size(), 1);
    }

    // Held rows edited or deleted while the socket was down, outside the
    // page the sign-in brings, are not left as they were: a lost connection
    // is a drop. So are rows under a reader who scrolled up.
    void changesMadeWhileTheSocketWasDownReachHeldRows_data()
    {
        QTest::addColumn<bool>("scrolledUp");
        QTest::newRow("followed") << false;
        QTest::newRow("scrolled up") << true;
    }
    void changesMadeWhileTheSocketWasDownReachHeldRows()
    {
        QFETCH(bool, scrolledUp);
        MessengerRig rig;
        rig.maxOpenChatMessages = 100;
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        receiveHeld(messenger, history, 60);
        if (scrolledUp)
            messenger.setOpenChatFollowsNewest(false, "h20");
        rig.backend.dropWebSocketClient(rig.backend.webSocketClientIds().value(0));
        QTRY_VERIFY(!messenger.connection().isOpen());
        changeOnService(history, "h3", {{"deleted", true}, {"text", ""}});
        changeOnService(history, "h5", {{"text", "edited"}, {"edited", true}});
        QCOMPARE(staleRows(messenger, history).size(), 2);
        QTRY_VERIFY(messenger.connection().isOpen());
        rig.push({{"type", "auth"}, {"auth", "success"}});
        QTRY_VERIFY(!messenger.catchingUp() && !messenger.refreshingHeldRows());
        QVERIFY2(staleRows(messenger, history).isEmpty(), qPrintable(staleRows(messenger, history).join(' ')));
        messenger.setOpenChatFollowsNewest(true);
        QTRY_VERIFY(!messenger.newerMessagesToLoad() && !messenger.catchingUp());
        loadEveryOlderPage(messenger);
        QCOMPARE(messageIds(messenger), historyIds(history));
        QVERIFY2(staleRows(messenger, history).isEmpty(), qPrintable(staleRows(messenger, history).join(' ')));
    }

    // A catch-up after dropped frames under a reader who scrolled up, whose
    // rows do not hold its page, marks nothing read: the reader has not seen it.
    void aCatchUpUnderAScrolledUpReaderMarksNothingRead()
    {
        MessengerRig rig;
        rig.maxQueuedFrames = 8;
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        messenger.setOpenChatFollowsNewest(false, "m1");
        rig.backend.clearRequests();
        floodPastTheQueueBound(rig, messenger, history);
        QTRY_VERIFY(!messenger.catchingUp() && messenger.queuedSocketFrames() == 0);
        QVERIFY(messenger.newerMessagesToLoad());
        QTest::qWait(100); // a read mark is started at once with the page: none may come
        QCOMPARE(rig.backend.requestsTo("/dialog/read").size(), 0);
        messenger.setOpenChatFollowsNewest(true);
        QTRY_VERIFY(!rig.backend.requestsTo("/dialog/read").isEmpty());
    }

    // A reopened chat whose opening page fails is asked again after the
    // retry delay, with the connection up and no sign-in to come; an echo of
    // an earlier send meanwhile waits for that page rather than showing alone.
    void aReopenedChatWhoseFirstPageFailsIsAskedAgain()
    {
        MessengerRig rig;
        MessengerJson history;
        auto &messenger = startWithHistory(rig, history);
        messenger.closeDialog();
        int asked = 0;
        rig.backend.route("POST", "/messenger", [&](const FakeRequest &request) {
            if (request.json().value("dialogId", 0) == 3 && ++asked == 1)
                return FakeReply::json({{"error", "busy"}}, 500);
            return latestHistoryPage(history);
        });
        awaitTask(messenger.openDialogById(3));
        QCOMPARE(asked, 1);
        history.push_back(messageJson("s1", 3, 300, "mine", {{"clientMessageId", "launcher-1-0"}, {"userId", "7"}}));
        messenger.applySocketFrame(frameText(messageFrame("message/my", history.back())));
        QCOMPARE(messageIds(messenger), QStringList());
        QTRY_COMPARE(messageIds(messenger), (QStringList{"m1", "m2", "s1"}));
        QCOMPARE(asked, 2);
        QVERIFY(!messenger.hasMoreMessages());
    }

    // The chat's first page fails while the sign-in's own page is on its
    // way, or before a sign-in whose own catch-up fails too: either way the
    // chat is asked for again, and shows its messages.
    void aFailedOpeningPageIsAskedForAgain_data()
    {
        QTest::addColumn<bool>("signInFirst");
        QTest::newRow("the sign-in asked meanwhile") << true;
        QTest::newRow("the sign-in's catch-up fails too") << false;
    }
    void aFailedOpeningPageIsAskedForAgain()
    {
        QFETCH(bool, signInFirst);
        MessengerRig rig;
        const MessengerJson dialogs = MessengerJson::array({dialogJson(3, "Cid", 3000)});
        const MessengerJson messages =
            MessengerJson::array({messageJson("m1", 3, 100, "one"), messageJson("m2", 3, 200, "two")});
        rig.serveList(dialogs);
        auto &messenger = rig.start();
        QVERIFY(rig.waitConnected());
        int chatAsked = 0;
        rig.backend.route("POST", "/messenger", [&](const FakeRequest &request) {
            if (request.json().value("dialogId", 0) != 3)
                return FakeReply::json(messengerList(dialogs));
            // The opening page fails; so does the sign-in's own ask, when it asks.
            if (++chatAsked <= (signInFirst ? 1 : 2)) {
                FakeReply failed = FakeReply::json({{"error", "busy"}}, 500);
                failed.delayBeforeHeadersMs = signInFirst ? 500 : 0;
                return failed;
            }
            return FakeReply::json(messengerList(dialogs, messages));
        });
        auto opening = messenger.openDialogById(3);
        if (signInFirst) {
            QTRY_COMPARE(chatAsked, 1);
            rig.push({{"type", "auth"}, {"auth", "success"}});
            QTRY_COMPARE(chatAsked, 2); // the sign-in asks for the chat itself
        }
        awaitTask(std::move(opening));
        if (!signInFirst)
            rig.push({{"type", "auth"}, {"auth", "success"}});
        QTRY_COMPARE(messageIds(messenger), (QStringList{"m1", "m2"}));
        QCOMPARE(messenger.activeDialogId(), qint64(3));
        QVERIFY(!messenger.hasMoreMessages());
    }
};

QTEST_GUILESS_MAIN(MessengerChatEdgesTest)
#include "test_messenger_chat_edges.moc"
