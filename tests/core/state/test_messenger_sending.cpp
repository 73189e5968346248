// Sending and message actions in the open dialog, older pages, group
// management and the reply text format, over the fake backend.
#include "messenger_test_fixture.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger/messenger_reply_text.h"

#include <QTemporaryFile>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// Dialog 3 open with a, b and c, dated before the rig's clock, so a pending
// copy (dated now) goes last.
MessengerController &startChat(MessengerRig &rig, bool hasMore = false,
                               LauncherUser user = sampleUser({.login = "nova"}))
{
    // The rows fix what the tests below rely on: dialog 3 is newer than dialog 4 and so heads the
    // list, and the three messages run oldest to newest, so a, b and c sit at positions 0, 1 and
    // 2. hasMore is passed on for the tests that page back.
    rig.serveList(MessengerJson::array({dialogJson(3, "Cid", -500), dialogJson(4, "Dee", -900)}),
                  MessengerJson::array({messageJson("a", 3, -3000, "one"), messageJson("b", 3, -2000, "two"),
                                        messageJson("c", 3, -1000, "three")}),
                  hasMore);
    auto &messenger = rig.start(std::move(user));
    awaitTask(messenger.openDialogById(3));
    // The read mark can reach the backend after the open's own task is done, so it is awaited
    // separately. If it came after the clear below, tests that expect an empty request log, such
    // as refusedMessageActions, would fail now and then.
    if (!QTest::qWaitFor([&] { return rig.backend.requestsTo("/dialog/read").size() == 1; }, 3000))
        QTest::qFail("the open's read mark never came", __FILE__, __LINE__);
    // Dropping the requests of the start and the open lets each test count from zero, so value(0)
    // in a test is the first request the test itself caused.
    rig.backend.clearRequests();
    return messenger;
}

// Builds the id a local copy should get: the prefix, the rig's clock in milliseconds times 1000,
// and the number of messages held before the send. With a, b and c open the last part is 3, as in
// "launcher-<clock>-3". The result is exact only because the rig's clock stands at
// messengerBaseTime().
QString expectedClientId(const QString &prefix, int held)
{
    return QStringLiteral("%1%2-%3").arg(prefix).arg(messengerBaseTime().toMSecsSinceEpoch() * 1000).arg(held);
}

// Echoes the sent text and client id back as message 100, after `delayMs`.
void serveSend(MessengerRig &rig, const QByteArray &path, int delayMs, int status = 200)
{
    // The delay and status are captured by value because the handler runs when a request arrives,
    // after serveSend has returned.
    rig.backend.route("POST", path, [delayMs, status](const FakeRequest &request) {
        const MessengerJson body = request.json();
        // An invitation request has no "text" field, so its echo carries the fixed word "invite".
        // That lets one handler answer both send paths.
        const MessengerJson text = body.contains("text") ? body["text"] : MessengerJson("invite");
        // The reply holds the message and its dialog. The dialog's last message is "served", which
        // no test sends, so seeing it proves that the dialog was taken from the reply and not
        // worked out locally.
        MessengerJson reply{{"message", messageJson("100", 3, 9000, QString::fromStdString(text.get<std::string>()),
                                                    {{"clientMessageId", body["clientMessageId"]}})},
                            {"dialog", dialogJson(3, "Cid", 9000, 0, {{"lastMessage", "served"}})}};
        // With any status but 200 the body is an empty object, so the controller has only the HTTP
        // status to build its error from.
        FakeReply answer = FakeReply::json(status == 200 ? reply : MessengerJson::object(), status);
        answer.delayBeforeHeadersMs = delayMs;
        return answer;
    });
}

// Makes a message to hand to edit, delete or pin. It isn't the controller's held copy: it shares
// only the id and dialog 3 with it, and its flags and text may differ, so a test can pass a
// pending "b" while the held "b" is an ordinary message.
MessengerMessage chatMessage(const QString &id, bool pending = false, bool deleted = false, bool invite = false)
{
    MessengerMessage::Fields fields;
    fields.id = id;
    fields.dialogId = 3;
    fields.text = QStringLiteral("text");
    fields.date = messengerBaseTime();
    fields.pending = pending;
    fields.deleted = deleted;
    // The invitation details are set together with the kind, so an invitation built here has both.
    if (invite) {
        fields.kind = MessengerMessageKind::gameInvite;
        fields.gameInvite =
            MessengerGameInvite({.inviteId = "i", .gameTitle = "Sky", .expiresAt = messengerBaseTime()});
    }
    return MessengerMessage(std::move(fields));
}

// The full-size icon is left empty and only the thumbnail is set, which makes the invitation fall
// back to the thumbnail. The invites test looks for that address in the pending copy.
LauncherGame skyGame()
{
    LauncherGame::Fields fields;
    fields.id = "g-sky";
    fields.title = "Sky Isles";
    fields.iconUrl = QString();
    fields.iconThumbnailUrl = QStringLiteral("https://cdn.example/sky-small.png");
    return LauncherGame(std::move(fields));
}

// The instance and request id are fixed, recognisable values that the invites test looks for in
// the request body. Only the server id varies, so that it can be blank.
LauncherGameServer gameServer(const QString &id)
{
    return LauncherGameServer({.id = id, .instance = 2, .requestId = "req-9"});
}

// A group of the players 1 (its creator), 2 (an administrator), 7 (us) and the given others.
MessengerJson groupJson(qint64 id, QStringList others = {}, bool canManage = true, bool isGroup = true)
{
    // With no others the group has three members, and with 5 and 6 it has five. groupRules tells
    // the answered group from the listed one by that count.
    MessengerJson members = MessengerJson::array({{{"userId", "1"}}, {{"userId", "2"}}, {{"userId", "7"}}});
    for (const QString &other : others)
        members.push_back({{"userId", other.toStdString()}});
    // canManage and isGroup can be switched off one at a time, so a refusal can be put down to a
    // single missing condition.
    return dialogJson(id, "Crew", 800, 0,
                      {{"isGroup", isGroup},
                       {"canManage", canManage},
                       {"createdBy", "1"},
                       {"adminIds", MessengerJson::array({"2"})},
                       {"members", members}});
}

LauncherFriend friendOf(const QString &userId)
{
    LauncherFriend::Fields fields;
    fields.userId = userId;
    fields.login = QStringLiteral("f") + userId;
    return LauncherFriend(std::move(fields));
}

// Gives a copy of the open dialog's member with this id, or a bare member named by its id if the
// dialog doesn't list it. A dialog must be open, as activeDialog() is dereferenced at once.
MessengerMember memberOf(const MessengerController &messenger, const QString &userId)
{
    for (const MessengerMember &member : messenger.activeDialog()->members()) {
        if (member.userId() == userId)
            return member;
    }
    return MessengerMember({.userId = userId, .name = userId});
}

// One list serves to route the group calls and to filter the request log, so a group request sent
// to the wrong one of these paths is answered and then shows up in the comparison.
const QList<QByteArray> kGroupPaths{"/dialog/group/create",        "/dialog/group/update",
                                    "/dialog/group/members/add",   "/dialog/group/members/remove",
                                    "/dialog/group/admins/update", "/dialog/group/avatar/upload"};

// Keeps the order of arrival and any repeats. A comparison with a one-item list therefore fails on
// a doubled request as well as on a wrong one.
QList<QByteArray> requestedPaths(const FakeBackend &backend, const QList<QByteArray> &paths)
{
    QList<QByteArray> requested;
    for (const FakeRequest &request : backend.requests()) {
        if (paths.contains(request.path))
            requested.append(request.path);
    }
    return requested;
}

} // namespace

// Each slot whose name ends in _data supplies rows for the slot of the same name, which Qt Test
// runs once per row. The tests that need a controller build a rig of their own, so no messages,
// routes or logged requests carry over between rows.
class MessengerSendingTest : public QObject {
    Q_OBJECT
private slots:
    // The limit is 500 UTF-16 units after trimming. The emoji row has 251 emoji of two units each,
    // which is 502 units once the leading blank is gone: too long, although it is far fewer than
    // 500 visible characters. The last row sits exactly on the limit and must go out.
    void refusedSendsDoNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<bool>("sent");
        QTest::newRow("blanks") << "  \n " << false << false;
        QTest::newRow("501 characters") << QString(501, 'x') << false << false;
        QTest::newRow("500 emoji halves over the limit")
            << QString(" ") + QString::fromUtf8("😀").repeated(251) << false << false;
        QTest::newRow("no dialog open") << "hi" << true << false;
        QTest::newRow("500 characters") << QString(500, 'x') << false << true;
    }
    void refusedSendsDoNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, closeFirst);
        QFETCH(bool, sent);
        MessengerRig rig;
        auto &messenger = startChat(rig);
        // The route is there for the refused rows too, so a request that shouldn't be made would
        // be answered normally and caught by the count.
        serveSend(rig, "/message/send", 0);
        if (closeFirst)
            messenger.closeDialog();
        // The spy starts after closeDialog(), so a change signalled by closing isn't taken for one
        // made by the send.
        QSignalSpy changes(&messenger, &MessengerController::changed);
        awaitTask(messenger.sendMessage(text));
        QCOMPARE(rig.backend.requestsTo("/message/send").size(), sent ? 1 : 0);
        // A refused send must be silent: no change signal, and with the check below no error
        // either. Only the row that is sent may signal.
        QCOMPARE(changes.isEmpty(), !sent);
        QCOMPARE(messenger.error(), std::nullopt);
    }

    void sendShowsAPendingCopyThenTheServiceCopy()
    {
        MessengerRig rig;
        auto &messenger = startChat(rig);
        // The 200 ms delay keeps the reply outstanding while the checks on the pending copy run.
        serveSend(rig, "/message/send", 200);
        // The send is started and not awaited, since awaiting it would skip past the pending
        // state. The blanks around "hi" must be gone from both the copy and the request.
        startGuarded(messenger.sendMessage("  hi  "));
        QVERIFY(messenger.sending());
        // The pointer is kept past the swap: its id is compared with the request's clientMessageId
        // after the service copy has taken its place in the list.
        const MessengerMessagePtr pending = messenger.messages().last();
        QCOMPARE(pending->id(), expectedClientId("launcher-", 3));
        QCOMPARE(pending->clientMessageId(), pending->id());
        QCOMPARE(pending->text(), QString("hi"));
        QCOMPARE(pending->date(), messengerBaseTime());
        QCOMPARE(pending->fromLogin(), QString("nova"));
        QCOMPARE(pending->userId(), QString("7"));
        QVERIFY(pending->pending() && !pending->failed());
        // The dialog's preview follows the pending copy at once, without waiting for the service.
        // The reply later overwrites it with "served".
        QCOMPARE(messenger.activeDialog()->lastMessage(), QString("hi"));
        QCOMPARE(messenger.dialogs().first()->id(), qint64(3));

        QTRY_VERIFY(!messenger.sending());
        // Message 100 takes the pending copy's place, so the list ends with four entries and not
        // five.
        QCOMPARE(messageIds(messenger), (QStringList{"a", "b", "c", "100"}));
        QCOMPARE(messenger.activeDialog()->lastMessage(), QString("served"));
        const MessengerJson body = rig.bodies("/message/send").value(0);
        QCOMPARE(body["text"], MessengerJson("hi"));
        QCOMPARE(body["dialogId"], MessengerJson(3));
        QCOMPARE(body["clientMessageId"], MessengerJson(pending->id().toStdString()));
        QCOMPARE(messenger.error(), std::nullopt);
    }

    // The "message/my" echo replaces the pending copy by its client id; the reply then finds it by id.
    void echoBeforeTheReplyLeavesOneBubble()
    {
        MessengerRig rig;
        auto &messenger = startChat(rig);
        // The 300 ms delay leaves room for the socket frame to be applied before the HTTP reply
        // comes.
        serveSend(rig, "/message/send", 300);
        startGuarded(messenger.sendMessage("hi"));
        const QString clientId = messenger.messages().last()->id();
        // The frame carries the service's id 100 along with the client id of the pending copy. The
        // client id is the only thing the two have in common at this point, so it has to be read
        // from the pending message first.
        messenger.applySocketFrame(frameText(messageFrame(
            "message/my", messageJson("100", 3, 500, "hi", {{"clientMessageId", clientId.toStdString()}}))));
        QCOMPARE(messageIds(messenger), (QStringList{"a", "b", "c", "100"}));
        // The echo is the user's own message, so it must not count as a notification.
        QCOMPARE(messenger.notificationCounter(), 0);
        QTRY_VERIFY(!messenger.sending());
        // The reply brings message 100 a second time, and a blind append would show it twice.
        QCOMPARE(messageIds(messenger), (QStringList{"a", "b", "c", "100"}));
    }

    // The two rows differ only in what is held when the HTTP 500 arrives: the pending copy under
    // its client id, or message 100, which the echo has already put in its place.
    void failedSend_data()
    {
        QTest::addColumn<bool>("echoFirst");
        QTest::newRow("pending copy still shown") << false;
        QTest::newRow("echo came first") << true;
    }
    void failedSend()
    {
        QFETCH(bool, echoFirst);
        MessengerRig rig;
        auto &messenger = startChat(rig);
        serveSend(rig, "/message/send", 300, 500);
        startGuarded(messenger.sendMessage("hi"));
        // Read before the echo is applied, because afterwards the last message has id 100 and the
        // client id can't be taken from it this way.
        const QString clientId = messenger.messages().last()->id();
        if (echoFirst)
            messenger.applySocketFrame(frameText(messageFrame(
                "message/my", messageJson("100", 3, 500, "hi", {{"clientMessageId", clientId.toStdString()}}))));
        QTRY_VERIFY(!messenger.sending());
        QCOMPARE(messenger.error(), QString("Messenger service returned HTTP 500."));
        const MessengerMessagePtr last = messenger.messages().last();
        // Either way there are four messages, a, b and c plus one. A failure neither removes the
        // text the user typed nor adds a second copy of it.
        QCOMPARE(messenger.messages().size(), 4);
        if (echoFirst) {
            // The service has it: the delivered copy stays.
            QCOMPARE(last->id(), QString("100"));
            QVERIFY(!last->failed() && !last->pending());
        } else {
            // With no echo the pending copy stays under its client id and turns from pending to
            // failed, so the user can see which message didn't go out.
            QCOMPARE(last->id(), clientId);
            QVERIFY(last->failed() && !last->pending());
        }
    }

    // An invitation needs an open dialog and a server id that isn't blank. The two refused rows
    // each break one of these conditions and keep the other.
    void invites_data()
    {
        QTest::addColumn<QString>("serverId");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<bool>("sent");
        QTest::newRow("no dialog open") << "s-1" << true << false;
        QTest::newRow("blank server id") << "  " << false << false;
        QTest::newRow("sent") << "s-1" << false << true;
    }
    void invites()
    {
        QFETCH(QString, serverId);
        QFETCH(bool, closeFirst);
        QFETCH(bool, sent);
        MessengerRig rig;
        auto &messenger = startChat(rig);
        serveSend(rig, "/message/game-invite/send", 200);
        if (closeFirst)
            messenger.closeDialog();
        QSignalSpy changes(&messenger, &MessengerController::changed);
        // The task is stored first because the two outcomes are driven differently: a refused one
        // is awaited to its end, while a real one is only started so that its pending copy can be
        // examined.
        auto sending = messenger.sendGameInvite(skyGame(), gameServer(serverId));
        if (!sent) {
            awaitTask(std::move(sending));
            QVERIFY(changes.isEmpty());
            QVERIFY(rig.backend.requestsTo("/message/game-invite/send").isEmpty());
            QCOMPARE(messenger.error(), std::nullopt);
            return;
        }
        startGuarded(std::move(sending));
        const MessengerMessagePtr pending = messenger.messages().last();
        QCOMPARE(pending->id(), expectedClientId("invite-", 3));
        // The bubble's text and the dialog's preview are worded differently. The bubble says that
        // nova invites you to a game, while the preview checked below names the game itself.
        QCOMPARE(pending->text(), QString("nova приглашает вас в игру"));
        QCOMPARE(pending->kind(), MessengerMessageKind::gameInvite);
        // The service hasn't given the invitation an id yet, so the pending copy uses its own
        // client id for it.
        QCOMPARE(pending->gameInvite()->inviteId(), pending->id());
        QCOMPARE(pending->gameInvite()->gameTitle(), QString("Sky Isles"));
        QCOMPARE(pending->gameInvite()->gameIconUrl(), QString("https://cdn.example/sky-small.png"));
        QCOMPARE(pending->gameInvite()->inviterLogin(), QString("nova"));
        // The local copy expires 600 seconds, or ten minutes, after the rig's clock.
        QCOMPARE(pending->gameInvite()->expiresAt(), messengerBaseTime().addSecs(600));
        QCOMPARE(messenger.activeDialog()->lastMessage(), QString("nova приглашает в Sky Isles"));
        QTRY_VERIFY(!messenger.sending());
        QCOMPARE(messageIds(messenger), (QStringList{"a", "b", "c", "100"}));
        const MessengerJson body = rig.bodies("/message/game-invite/send").value(0);
        QCOMPARE(body["gameId"], MessengerJson("g-sky"));
        QCOMPARE(body["serverId"], MessengerJson("s-1"));
        QCOMPARE(body["instance"], MessengerJson(2));
        QCOMPARE(body["requestId"], MessengerJson("req-9"));
        QCOMPARE(body["clientMessageId"], MessengerJson(pending->id().toStdString()));
    }

    // Each row gives one reason to refuse: the kind of message, its pending or deleted flag, or
    // the new text. The text counts only for edits, so the other rows leave it empty. Both pin and
    // unpin are tried on a deleted message, as they go through one method with a different flag.
    void refusedMessageActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("invite");
        QTest::addColumn<QString>("text");
        QTest::newRow("edit an invitation") << "edit" << false << false << true << "new";
        QTest::newRow("edit a pending message") << "edit" << true << false << false << "new";
        QTest::newRow("edit to blanks") << "edit" << false << false << false << "   ";
        QTest::newRow("edit to 501 characters") << "edit" << false << false << false << QString(501, 'y');
        QTest::newRow("delete a pending message") << "delete" << true << false << false << "";
        QTest::newRow("pin a deleted message") << "pin" << false << true << false << "";
        QTest::newRow("unpin a deleted message") << "unpin" << false << true << false << "";
        QTest::newRow("pin a pending message") << "pin" << true << false << false << "";
    }
    void refusedMessageActions()
    {
        QFETCH(QString, action);
        QFETCH(bool, pending);
        QFETCH(bool, deleted);
        QFETCH(bool, invite);
        QFETCH(QString, text);
        MessengerRig rig;
        auto &messenger = startChat(rig);
        QSignalSpy changes(&messenger, &MessengerController::changed);
        // The held "b" is an ordinary message, so where a flag is the reason, the refusal has to
        // come from the message passed in.
        const MessengerMessage message = chatMessage("b", pending, deleted, invite);
        if (action == "edit")
            awaitTask(messenger.editMessage(message, text));
        else if (action == "delete")
            awaitTask(messenger.deleteMessage(message));
        else
            awaitTask(messenger.pinMessage(message, action == "pin"));
        // The whole request log is checked, not one path, which works only because startChat has
        // waited for the read mark and cleared the log.
        QVERIFY(rig.backend.requests().isEmpty());
        QVERIFY(changes.isEmpty());
        QCOMPARE(messenger.error(), std::nullopt);
    }

    // Each action's reply replaces the held message with the same id, and the position in the list
    // doesn't change. The last part checks that an error reply leaves the held message as it was.
    void messageActionsReplaceByIdAndReportFailures()
    {
        MessengerRig rig;
        auto &messenger = startChat(rig);
        rig.backend.route("POST", "/message/edit",
                          FakeReply::json({{"message", messageJson("b", 3, -2000, "new", {{"edited", true}})}}));
        rig.backend.route("POST", "/message/delete",
                          FakeReply::json({{"message", messageJson("c", 3, -1000, "", {{"deleted", true}})}}));
        // The pin reply is the message itself, with the dialog beside it.
        rig.backend.route(
            "POST", "/message/pin",
            FakeReply::json(messageJson(
                "a", 3, -3000, "one",
                {{"pinned", true},
                 {"dialog", dialogJson(3, "Cid", -500, 0, {{"pinnedMessage", messageJson("a", 3, -3000, "one")}})}})));
        awaitTask(messenger.editMessage(chatMessage("b"), "  new "));
        QCOMPARE(rig.bodies("/message/edit").value(0)["text"], MessengerJson("new"));
        QCOMPARE(messenger.messages()[1]->text(), QString("new"));
        QVERIFY(messenger.messages()[1]->edited());
        // Deleting doesn't take the bubble out. The reply's copy replaces "c" in place with its
        // deleted flag set, so the list still has three entries.
        awaitTask(messenger.deleteMessage(chatMessage("c")));
        QCOMPARE(messageIds(messenger), (QStringList{"a", "b", "c"}));
        QVERIFY(messenger.messages()[2]->deleted());
        awaitTask(messenger.pinMessage(chatMessage("a"), true));
        QCOMPARE(rig.bodies("/message/pin").value(0)["pinned"], MessengerJson(true));
        QVERIFY(messenger.messages()[0]->pinned());
        // The pinned message is taken from the dialog inside the reply. The message's own pinned
        // flag, checked above, is a separate piece of state.
        QCOMPARE(messenger.activeDialog()->pinnedMessage()->id(), QString("a"));

        // From here on edits get an error in the body. The controller has to turn code 7 into a
        // readable sentence and leave the text of "a" alone.
        rig.backend.route("POST", "/message/edit", FakeReply::json({{"type", "error"}, {"error", 7}}));
        awaitTask(messenger.editMessage(chatMessage("a"), "mine"));
        QCOMPARE(messenger.error(), QString("You can edit or delete only your own messages."));
        QCOMPARE(messenger.messages()[0]->text(), QString("one"));
    }

    // The served page lists y before the older x, yet they must be shown as x, y ahead of a, b and
    // c, so the page has to be put in date order and not merely placed in front.
    void olderMessages()
    {
        MessengerRig rig;
        auto &messenger = startChat(rig, true);
        rig.backend.route("POST", "/message/list",
                          FakeReply::json({{"messages", MessengerJson::array({messageJson("y", 3, -8000, "y"),
                                                                              messageJson("x", 3, -9000, "x")})},
                                           {"hasMore", false}}));
        awaitTask(messenger.loadOlderMessages());
        QCOMPARE(messageIds(messenger), (QStringList{"x", "y", "a", "b", "c"}));
        QVERIFY(!messenger.hasMoreMessages());
        const MessengerJson body = rig.bodies("/message/list").value(0);
        // Paging starts from the oldest held message, here "a". Any other id would repeat messages
        // or leave a gap.
        QCOMPARE(body["beforeMessageId"], MessengerJson("a"));
        QCOMPARE(body["dialogId"], MessengerJson(3));
        QCOMPARE(body["limit"], MessengerJson(50));
        // No more: nothing is asked.
        awaitTask(messenger.loadOlderMessages());
        QCOMPARE(rig.backend.requestsTo("/message/list").size(), 1);
    }

    void olderPageForADialogLeftIsDropped()
    {
        MessengerRig rig;
        auto &messenger = startChat(rig, true);
        rig.backend.route(
            "POST", "/message/list",
            delayedJson({{"messages", MessengerJson::array({messageJson("x", 3, -9000, "x")})}, {"hasMore", false}},
                        300));
        // The task is kept and not awaited, so that the dialog can be changed while the delayed
        // page is still on its way.
        auto older = messenger.loadOlderMessages();
        // Dialog 4 is served with hasMore true, whereas the late page says false. The checks at
        // the end can thus tell whether either the page's message x or its flag leaked into the
        // new dialog.
        rig.serveList(MessengerJson::array({dialogJson(3, "Cid", -500), dialogJson(4, "Dee", -900)}),
                      MessengerJson::array({messageJson("d", 4, -100, "dee")}), true);
        awaitTask(messenger.openDialogById(4));
        awaitTask(std::move(older)); // the page has landed
        QCOMPARE(messageIds(messenger), QStringList{"d"});
        QVERIFY(messenger.hasMoreMessages());
    }

    // The service says there is more, but the dialog holds no messages. A page is asked for by the
    // oldest held id, and there is none, so no request may go out.
    void olderMessagesNeedLoadedMessages()
    {
        MessengerRig rig;
        rig.serveList(MessengerJson::array({dialogJson(3, "Cid", 100)}), MessengerJson::array(), true);
        auto &messenger = rig.start();
        awaitTask(messenger.openDialogById(3));
        QVERIFY(messenger.hasMoreMessages());
        awaitTask(messenger.loadOlderMessages());
        QVERIFY(rig.backend.requestsTo("/message/list").isEmpty());
    }

    // Each row pairs a group and an action with the one path that should be asked. An empty path
    // means the controller must refuse by itself, without a request, a change signal or an error.
    void groupRules_data()
    {
        QTest::addColumn<MessengerJson>("group");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QByteArray>("request"); // empty: refused locally
        // Member 2 is neither the owner nor the user, so the size of the group is what forbids the
        // removal. The next row removes the same member from a group of three and is allowed.
        const MessengerJson two =
            dialogJson(10, "Pair", 800, 0,
                       {{"isGroup", true},
                        {"canManage", true},
                        {"createdBy", "1"},
                        {"members", MessengerJson::array({{{"userId", "1"}}, {{"userId", "2"}}})}});
        const MessengerJson three = groupJson(10);
        QTest::newRow("remove from two members") << two << "remove"
                                                 << "2"
                                                 << "" << QByteArray();
        QTest::newRow("remove from three members") << three << "remove"
                                                   << "2"
                                                   << "" << QByteArray("/dialog/group/members/remove");
        QTest::newRow("remove the owner") << three << "remove"
                                          << "1"
                                          << "" << QByteArray();
        QTest::newRow("remove oneself") << three << "remove"
                                        << "7"
                                        << "" << QByteArray();
        QTest::newRow("demote the owner") << three << "admin"
                                          << "1"
                                          << "" << QByteArray();
        QTest::newRow("promote oneself") << three << "admin"
                                         << "7"
                                         << "" << QByteArray();
        // This group can be managed but isn't a group dialog, and the next row is the reverse.
        // Together they show that both flags are needed for an update.
        QTest::newRow("direct dialog") << groupJson(10, {}, true, false) << "update"
                                       << "Crew"
                                       << "" << QByteArray();
        QTest::newRow("group not managed") << groupJson(10, {}, false) << "update"
                                           << "Crew"
                                           << "" << QByteArray();
        QTest::newRow("title of 121") << three << "update" << QString(121, 't') << "" << QByteArray();
        QTest::newRow("blank title") << three << "update"
                                     << "   "
                                     << "" << QByteArray();
        // Both lengths sit exactly on their limits and must pass. The rows with 121 and 501
        // characters show that one more is refused.
        QTest::newRow("title of 120, description of 500")
            << three << "update" << QString(120, 't') << QString(500, 'd') << QByteArray("/dialog/group/update");
        QTest::newRow("description of 501") << three << "update"
                                            << "Crew" << QString(501, 'd') << QByteArray();
        // Splitting " ," at the comma gives a blank id and an empty one, so no usable friend is
        // left and nothing is sent.
        QTest::newRow("add friends without ids") << three << "add"
                                                 << " ,"
                                                 << "" << QByteArray();
        // Splitting gives "5", "5" and " 6". Trimming and dropping the repeat leaves 5 and 6,
        // which is what the request body must list.
        QTest::newRow("add friends") << three << "add"
                                     << "5,5, 6"
                                     << "" << QByteArray("/dialog/group/members/add");
        QTest::newRow("upload a picture") << three << "avatar"
                                          << ""
                                          << "" << QByteArray("/dialog/group/avatar/upload");
    }
    void groupRules()
    {
        QFETCH(MessengerJson, group);
        QFETCH(QString, action);
        QFETCH(QString, argument);
        QFETCH(QString, second);
        QFETCH(QByteArray, request);
        MessengerRig rig;
        rig.serveList(MessengerJson::array({group}));
        auto &messenger = rig.start();
        awaitTask(messenger.openDialogById(10));
        QVERIFY(messenger.activeDialog());
        // The answer has five members, 1, 2, 7, 5 and 6, whichever action was called. The listed
        // groups have two or three, so a count of five can only come from the reply.
        const MessengerJson answer = groupJson(10, {"5", "6"});
        for (const QByteArray &path : kGroupPaths)
            rig.backend.route("POST", path, FakeReply::json({{"dialog", answer}}));
        // The file is deleted when this object goes out of scope, so it has to outlive the awaited
        // upload. The flush matters as well: the upload gets only the file name, and bytes still
        // in the buffer wouldn't be on disk.
        QTemporaryFile picture;
        QVERIFY(picture.open());
        picture.write("jpeg bytes");
        picture.flush();
        QSignalSpy changes(&messenger, &MessengerController::changed);

        if (action == "remove") {
            awaitTask(messenger.removeMemberFromActiveGroup(memberOf(messenger, argument)));
        } else if (action == "admin") {
            awaitTask(messenger.toggleGroupAdmin(memberOf(messenger, argument)));
        } else if (action == "update") {
            awaitTask(messenger.updateActiveGroup(argument, second));
        } else if (action == "add") {
            QList<LauncherFriend> friends;
            for (const QString &id : argument.split(','))
                friends.append(friendOf(id));
            awaitTask(messenger.addMembersToActiveGroup(friends));
        } else {
            awaitTask(messenger.uploadActiveGroupAvatar(picture.fileName()));
        }

        // The list must match exactly, so a second group request fails the row just as a missing
        // one does.
        QCOMPARE(requestedPaths(rig.backend, kGroupPaths),
                 request.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{request});
        QCOMPARE(messenger.error(), std::nullopt);
        if (request.isEmpty()) {
            QVERIFY(changes.isEmpty());
            return;
        }
        // The loading flag must be down again once the action's task has finished.
        QVERIFY(!messenger.loading());
        QCOMPARE(messenger.activeDialog()->members().size(), 5); // the answered group is listed
        // The picture goes out as a multipart form, which isn't JSON, so its body is left unparsed
        // and an empty object is used. The field checks below apply to the other actions only.
        const MessengerJson body =
            rig.backend.requestsTo(request).value(0).header("content-type").startsWith("multipart")
                ? MessengerJson::object()
                : rig.bodies(request).value(0);
        if (action == "remove")
            QCOMPARE(body["memberIds"], MessengerJson::array({"2"}));
        if (action == "add")
            QCOMPARE(body["memberIds"], MessengerJson::array({"5", "6"}));
        if (action == "update")
            QCOMPARE(body["title"], MessengerJson(argument.toStdString()));
    }

    // The request carries the full new list of administrators, not the one change. The group
    // starts with administrator 2: demoting 2 sends an empty list, and promoting 3 sends 2 and 3.
    // The creator, member 1, isn't in the list in either case.
    void adminToggleSendsTheWholeSet_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<MessengerJson>("admins");
        QTest::newRow("demote an administrator") << "2" << MessengerJson::array();
        QTest::newRow("promote a member") << "3" << MessengerJson::array({"2", "3"});
    }
    void adminToggleSendsTheWholeSet()
    {
        QFETCH(QString, member);
        QFETCH(MessengerJson, admins);
        MessengerRig rig;
        rig.serveList(MessengerJson::array({groupJson(10, {"3"})}));
        auto &messenger = rig.start();
        awaitTask(messenger.openDialogById(10));
        rig.backend.route("POST", "/dialog/group/admins/update", FakeReply::json({{"dialog", groupJson(10, {"3"})}}));
        awaitTask(messenger.toggleGroupAdmin(memberOf(messenger, member)));
        QCOMPARE(rig.bodies("/dialog/group/admins/update").value(0)["adminIds"], admins);
    }

    // Covers both ends of creating a group: friends whose ids are all blank cause no request, and
    // a valid call creates the group and then opens it.
    void createGroupOpensIt()
    {
        MessengerRig rig;
        auto &messenger = rig.start();
        rig.backend.route("POST", "/dialog/group/create", FakeReply::json({{"dialog", groupJson(11)}}));
        // No friend ids: nothing.
        awaitTask(messenger.createGroupDialog({friendOf(" "), friendOf("")}, "Crew"));
        QVERIFY(rig.backend.requestsTo("/dialog/group/create").isEmpty());

        // Opening the new group asks for the dialog list again, so the list has to contain group
        // 11 before the call is made.
        rig.serveList(MessengerJson::array({groupJson(11)}));
        // The ids " 5 ", "6" and "5" come down to 5 and 6 after trimming and dropping the repeat.
        // The blank title is replaced by the default one, which is Russian for "Group chat".
        awaitTask(messenger.createGroupDialog({friendOf(" 5 "), friendOf("6"), friendOf("5")}, "  "));
        const MessengerJson body = rig.bodies("/dialog/group/create").value(0);
        QCOMPARE(body["title"], MessengerJson("Групповой чат"));
        QCOMPARE(body["memberIds"], MessengerJson::array({"5", "6"}));
        QCOMPARE(messenger.activeDialogId(), qint64(11));
        // The latest list request must name dialog 11, which shows that the group was opened
        // through the service and not just marked as active.
        QCOMPARE(rig.bodies("/messenger").last()["dialogId"], MessengerJson(11));
        QVERIFY(!messenger.loading());
    }

    // An error reply to an update sets the message for code 12, keeps the old title "Crew" and
    // still ends the loading state, which would otherwise stay on after a failure.
    void groupFailureKeepsTheList()
    {
        MessengerRig rig;
        rig.serveList(MessengerJson::array({groupJson(10)}));
        auto &messenger = rig.start();
        awaitTask(messenger.openDialogById(10));
        rig.backend.route("POST", "/dialog/group/update", FakeReply::json({{"type", "error"}, {"error", 12}}));
        awaitTask(messenger.updateActiveGroup("Crew 2", ""));
        QCOMPARE(messenger.error(), QString("Conference title must contain 1-120 characters."));
        QCOMPARE(messenger.activeDialog()->title(), QString("Crew"));
        QVERIFY(!messenger.loading());
    }

    // Each row is one rule of the format, a header line of the form "↩ @author: quote" followed by
    // the body. Lengths are counted in UTF-16 units, so an emoji counts as two and a cut may fall
    // inside it.
    void replyText_data()
    {
        const QString smile = QString::fromUtf8("😀"); // two code units
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("quoted"); // empty: no reply target
        QTest::addColumn<QString>("expected");
        QTest::newRow("no target") << "  hi  "
                                   << ""
                                   << ""
                                   << "hi";
        // With no answer text the result is empty even though there is a target, so a header can't
        // be sent alone.
        QTest::newRow("blank input") << "  "
                                     << "Ann"
                                     << "x"
                                     << "";
        // The line break and blanks inside the quote shrink to one space. A line break ends the
        // header, so one left in the quote would push the rest of it into the body.
        QTest::newRow("reply") << "ok"
                               << "Ann"
                               << "see\n  you" << QString::fromUtf8("↩ @Ann: see you\nok");
        // In the header a colon ends the author's name and a line break ends the line, so both
        // become spaces: "a:b\nc" is written as "a b c".
        QTest::newRow("author with colons") << "ok"
                                            << "a:b\nc"
                                            << "x" << QString::fromUtf8("↩ @a b c: x\nok");
        // Only the body "newer" of the quoted reply is used. Its own header is dropped, so replies
        // to replies don't pile up headers.
        QTest::newRow("quote of a reply quotes its body")
            << "ok"
            << "Ann" << QString::fromUtf8("↩ @Bob: old\nnewer") << QString::fromUtf8("↩ @Ann: newer\nok");
        QTest::newRow("quote of 110 kept")
            << "ok"
            << "A" << QString(110, 'q') << QString::fromUtf8("↩ @A: ") + QString(110, 'q') + "\nok";
        // A quote that is too long is cut to 107 units plus the ellipsis, which makes 108, a
        // little less than the 110 that are allowed uncut.
        QTest::newRow("quote of 111 cut")
            << "ok"
            << "A" << QString(111, 'q') << QString::fromUtf8("↩ @A: ") + QString(107, 'q') + QString::fromUtf8("…\nok");
        // The quote has 106 + 2 + 10 = 118 units, so it is cut. A cut at 107 would keep only the
        // first half of the emoji, so the whole emoji goes and 106 units remain before the
        // ellipsis.
        QTest::newRow("quote cut keeps a pair whole")
            << "ok"
            << "A" << QString(106, 'q') + smile + QString(10, 'q')
            << QString::fromUtf8("↩ @A: ") + QString(106, 'q') + QString::fromUtf8("…\nok");
        // Header "↩ @A: x\n" is 8 units: 492 are left for the body.
        QTest::newRow("body cut to 500") << QString(600, 'b') << "A"
                                         << "x" << QString::fromUtf8("↩ @A: x\n") + QString(492, 'b');
        // The body has room for 492 units, and the emoji takes the 492nd and 493rd. It is dropped
        // whole, which leaves 491 and a text of 499 units, one under the limit.
        QTest::newRow("body cut keeps a pair whole") << QString(491, 'b') + smile + "tail"
                                                     << "A"
                                                     << "x" << QString::fromUtf8("↩ @A: x\n") + QString(491, 'b');
    }
    void replyText()
    {
        QFETCH(QString, input);
        QFETCH(QString, author);
        QFETCH(QString, quoted);
        QFETCH(QString, expected);
        std::optional<MessengerMessage> target;
        if (!quoted.isEmpty()) {
            MessengerMessage::Fields fields;
            fields.id = "q";
            fields.text = quoted;
            target = MessengerMessage(std::move(fields));
        }
        // An empty author in a row is passed as no author at all. The quote works the same way:
        // without one there is no target.
        const QString composed = messenger_reply::composeReplyText(
            input, author.isEmpty() ? std::nullopt : std::optional<QString>(author), target);
        QCOMPARE(composed, expected);
        QVERIFY(composed.size() <= 500);
        // A text that ends in a high surrogate has been cut through the middle of a pair.
        QVERIFY(composed.isEmpty() || !composed.back().isHighSurrogate());
        // Composing and parsing must agree: whatever is composed for a target has to be read back
        // as a reply, with both an author and a quote.
        if (target && !composed.isEmpty()) {
            const auto parts = messenger_reply::parseMessageText(composed);
            QVERIFY(parts.author && parts.quote);
        }
    }

    // An empty quote and a long author: the header alone would reach 500 units at 494.
    void aLongAuthorLeavesTheAnswerItsRoom_data()
    {
        // Around the author the header has six units: three in "↩ @", two in ": " and the line
        // break. Uncut names of 493, 494 and 495 would give 499, 500 and 501. Names are limited to
        // 64 units, so 65 becomes 63 and an ellipsis, and these long ones are cut the same way.
        QTest::addColumn<int>("authorLength");
        QTest::addColumn<QString>("author"); // the author as the header names it
        QTest::newRow("64 kept") << 64 << QString(64, 'a');
        QTest::newRow("65 cut") << 65 << QString(63, 'a') + QString::fromUtf8("…");
        QTest::newRow("header of 499") << 493 << QString(63, 'a') + QString::fromUtf8("…");
        QTest::newRow("header of 500") << 494 << QString(63, 'a') + QString::fromUtf8("…");
        QTest::newRow("header of 501") << 495 << QString(63, 'a') + QString::fromUtf8("…");
    }
    void aLongAuthorLeavesTheAnswerItsRoom()
    {
        QFETCH(int, authorLength);
        QFETCH(QString, author);
        // With the name at 64 units and an empty quote the header takes 70 units, so 430 are left
        // and the 400 of the answer must come through uncut.
        const QString answer = QString(400, 'b');
        const QString composed = messenger_reply::composeReplyText(answer, QString(authorLength, 'a'),
                                                                   MessengerMessage(MessengerMessage::Fields{}));
        QVERIFY(composed.size() <= 500);
        const auto parts = messenger_reply::parseMessageText(composed);
        QCOMPARE(parts.author, std::optional<QString>(author));
        // The quote is present but empty, which differs from no quote: the text is still a reply.
        QCOMPARE(parts.quote, std::optional<QString>(QString()));
        // The header leaves at least 320 units: the whole answer fits.
        QCOMPARE(parts.body, answer);
    }

    // Each text is a valid reply header with one thing wrong: the marker isn't the very first
    // character, the colon is missing, the marker is missing, or the author's name is empty.
    void plainTextsParseWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("line feed first") << QString::fromUtf8("\n↩ @A: q\nb");
        QTest::newRow("no separator") << QString::fromUtf8("↩ @A q\nb");
        QTest::newRow("no marker") << QString::fromUtf8("@A: q\nb");
        QTest::newRow("empty author") << QString::fromUtf8("↩ @: q\nb");
    }
    void plainTextsParseWhole()
    {
        QFETCH(QString, text);
        const auto parts = messenger_reply::parseMessageText(text);
        // A text that isn't a reply must come back unchanged as the body, so a message that merely
        // resembles one loses nothing when it is shown.
        QCOMPARE(parts.body, text);
        QVERIFY(!parts.author && !parts.quote);
    }
};

// Supplies main() with a QCoreApplication, so the tests have an event loop for delayed replies
// without needing a display. The moc file is included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(MessengerSendingTest)
#include "test_messenger_sending.moc"
