// Two players chatting through the demo services program: each signs in with
// the demo account service, talks to the messenger over the launcher's own
// client and listens on its own socket at "/websocket" on the same port.
#include "await_task.h"
#include "client_lifetime.h"
#include "demo_services_process.h"

#include "core/backend/auth_api.h"
#include "core/backend/messenger_api.h"
#include "core/backend/messenger_api_exception.h"
#include "core/backend/messenger_json_readers.h"
#include "core/state/messenger/messenger_controller.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QWebSocket>

#include <algorithm>
#include <memory>
#include <optional>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::failureText;
using Json = nlohmann::ordered_json;

namespace {

// The demo services of this build, on a free loopback port.
class DemoServices : public velmoro::testing::DemoServicesProcess {
public:
    // The path of the program is a string literal that the build has to define for this target.
    DemoServices()
        : DemoServicesProcess(QStringLiteral(VELMORO_DEMO_SERVICES_PROGRAM))
    {}
};

// One signed-in player: the messenger client and, once opened, a socket whose frames are kept.
struct Player {
    // Starts as an empty user. signIn replaces it, while a socket that is never authenticated can
    // leave it so.
    LauncherUser user{LauncherUser::Fields{}};
    std::unique_ptr<MessengerApi> api;
    MessengerApi::WebSocketPtr socket;
    // Frames are appended and never removed, so waitFor can find one that came before it was
    // called, and count gives the total since the socket was opened.
    QList<Json> frames;

    // The destructor below would suppress the implicit moves, and signIn returns players by value,
    // so they are asked for here. Move a player only before connect(): the frame handler keeps the
    // player's address.
    Player() = default;
    Player(Player &&) = default;
    Player &operator=(Player &&) = default;
    // The socket is freed later on the event loop: it must not reach this player by then.
    ~Player()
    {
        // The socket is null for a player that never connected.
        if (socket) {
            // Disconnected before abort(), because aborting emits signals of its own and the
            // handlers would still run on a player being destroyed.
            QObject::disconnect(socket.get(), nullptr, nullptr, nullptr);
            socket->abort();
        }
        velmoro::testing::retireClient(std::move(api));
    }

    // The first kept frame of `type` that `match` accepts, waiting for it up to a few seconds.
    std::optional<Json> waitFor(const QString &type, const std::function<bool(const Json &)> &match = {})
    {
        // Looks through all kept frames from the beginning on each check, while qWaitFor keeps the
        // event loop running so that new ones can arrive. The wait's own result is dropped: an
        // empty optional already says that the time ran out.
        std::optional<Json> found;
        (void)QTest::qWaitFor(
            [&] {
                // as_const keeps the loop from detaching the shared list. An empty `match` accepts
                // the first frame of the type.
                for (const Json &frame : std::as_const(frames))
                    if (frame.value("type", "") == type.toStdString() && (!match || match(frame))) {
                        // Copied, since frames arriving later can move the list's contents.
                        found = frame;
                        return true;
                    }
                return false;
            },
            5000);
        return found;
    }
    // Counts what has arrived so far and does not wait. Wait for an expected frame first, or the
    // number may be taken too early.
    int count(const QString &type) const
    {
        return int(std::count_if(frames.begin(), frames.end(),
                                 [&](const Json &f) { return f.value("type", "") == type.toStdString(); }));
    }
};

// Checks for "message" first, because operator[] on a const object must not be used with a missing
// key.
bool hasClientId(const Json &frame, const QString &clientId)
{
    return frame.contains("message") && frame["message"].value("clientMessageId", "") == clientId.toStdString();
}

} // namespace

// Each private slot below is one test with a services program of its own, so seeded data, unread
// counts and send limits start fresh. "demo" is user 1001 and "player" is user 1002 throughout.
class TestDemoMessenger : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DemoServices> m_services;

    // Signs in over HTTP and gives the player a client of their own. No socket is opened yet, so a
    // test chooses who listens by calling connect().
    Player signIn(const QString &login, const QString &password)
    {
        AuthApi auth(m_services->baseUrl());
        Player player;
        player.user = awaitTask(auth.signIn(login, password));
        player.api =
            std::make_unique<MessengerApi>(m_services->baseUrl(), MessengerApi::webSocketUriFor(m_services->baseUrl()));
        return player;
    }

    // Opens the player's socket and authenticates it; true once the service says "success".
    bool connect(Player &player)
    {
        player.socket = awaitTask(player.api->connectWebSocket());
        // Attached before the auth frame is sent, so the answer cannot be missed. The name is
        // qualified because this class's own connect() hides QObject's. With the socket as context
        // object, the connection ends when the socket does.
        QObject::connect(player.socket.get(), &QWebSocket::textMessageReceived, player.socket.get(),
                         [&player](const QString &text) {
                             // Text that does not read as a frame is dropped, so the kept list
                             // holds parsed frames only.
                             if (auto frame = messenger_json::parseSocketFrame(text))
                                 player.frames.append(*frame);
                         });
        player.socket->sendTextMessage(MessengerApi::socketAuthFrame(player.user));
        const auto auth = player.waitFor(QStringLiteral("auth"));
        // A refusal and silence for the whole wait both give false; a test that needs to tell them
        // apart must look at the frame itself.
        return auth && auth->value("auth", "") == "success";
    }

    // Returns a copy of the first match, so the result stays valid after the list is gone.
    static std::optional<MessengerDialog> dialogWith(const QList<MessengerDialog> &dialogs,
                                                     const std::function<bool(const MessengerDialog &)> &match)
    {
        for (const MessengerDialog &dialog : dialogs)
            if (match(dialog))
                return dialog;
        return std::nullopt;
    }

    // Finds the direct dialog by the other player's id, since dialog ids are given out by the
    // service. Gives 0 if there is none.
    static qint64 directDialogId(Player &player, const QString &otherId)
    {
        const auto dialogs = awaitTask(player.api->fetchMessenger(0, player.user)).dialogs;
        const auto direct =
            dialogWith(dialogs, [&](const MessengerDialog &d) { return d.companionUserId() == otherId; });
        return direct ? direct->id() : 0;
    }

private slots:
    // Qt Test runs this before every test function and skips that function if a check here fails,
    // so a program that did not start is reported once per test and not as a string of network
    // errors.
    void init()
    {
        m_services = std::make_unique<DemoServices>();
        QVERIFY2(m_services->baseUrl().isValid() && !m_services->baseUrl().isEmpty(),
                 "the demo services did not start");
    }
    // Runs after the test function has returned, so its players and their sockets are gone before
    // the program is stopped.
    void cleanup() { m_services.reset(); }

    void seededDialogsOfBothAccounts()
    {
        Player demo = signIn(QStringLiteral("demo"), QStringLiteral("velmoro-demo"));
        Player player = signIn(QStringLiteral("player"), QStringLiteral("player-demo"));
        const auto demoDialogs = awaitTask(demo.api->fetchMessenger(0, demo.user)).dialogs;
        const auto playerDialogs = awaitTask(player.api->fetchMessenger(0, player.user)).dialogs;

        const auto demoDirect = dialogWith(demoDialogs, [](const auto &d) { return d.companionUserId() == "1002"; });
        const auto playerDirect =
            dialogWith(playerDialogs, [](const auto &d) { return d.companionUserId() == "1001"; });
        QVERIFY(demoDirect && playerDirect);
        // One dialog seen from two ends: the id is shared, while the title is the other person's
        // login, here "demo" for the player.
        QCOMPARE(demoDirect->id(), playerDirect->id());
        QCOMPARE(playerDirect->title(), QStringLiteral("demo"));

        const auto demoGroup = dialogWith(demoDialogs, [](const auto &d) { return d.isGroup(); });
        const auto playerGroup = dialogWith(playerDialogs, [](const auto &d) { return d.isGroup(); });
        QVERIFY(demoGroup && playerGroup);
        QCOMPARE(demoGroup->id(), playerGroup->id());
        QCOMPARE(demoGroup->title(), QStringLiteral("Demo squad"));
        // Both belong to the group, but the right to manage it is worked out for each viewer.
        QVERIFY(demoGroup->canManage());
        QVERIFY(!playerGroup->canManage());
        QCOMPARE(demoGroup->members().size(), 3);
        QVERIFY(demoGroup->members().first().isOwner());

        // Each has an official dialog of their own, the one the official route opens.
        const auto demoOfficial = dialogWith(demoDialogs, [](const auto &d) { return d.official(); });
        const auto playerOfficial = dialogWith(playerDialogs, [](const auto &d) { return d.official(); });
        QVERIFY(demoOfficial && playerOfficial);
        QVERIFY(demoOfficial->id() != playerOfficial->id());
        QVERIFY(demoOfficial->verified());
        QCOMPARE(awaitTask(demo.api->openOfficialDialog(QStringLiteral("en"), demo.user)).id(), demoOfficial->id());
    }

    // The heart of it: a message sent by one arrives live at the other and echoes to the sender.
    void messagesTravelLiveBetweenTwoPlayers()
    {
        // Both sockets are authenticated before anything is sent, as the test is about frames
        // pushed live and not about messages fetched afterwards.
        Player demo = signIn(QStringLiteral("demo"), QStringLiteral("velmoro-demo"));
        Player player = signIn(QStringLiteral("player"), QStringLiteral("player-demo"));
        QVERIFY(connect(demo));
        QVERIFY(connect(player));
        const qint64 dialogId = directDialogId(demo, QStringLiteral("1002"));
        QVERIFY(dialogId > 0);

        const auto sent = awaitTask(
            demo.api->sendMessage(QStringLiteral("launcher-1-0"), dialogId, QStringLiteral("hello player"), demo.user));
        QCOMPARE(sent.message.text(), QStringLiteral("hello player"));
        QCOMPARE(sent.message.userId(), QStringLiteral("1001"));
        // The client's own id comes back with the stored message. It is what ties the echo to this
        // send, and what a repeated send is recognised by.
        QCOMPARE(sent.message.clientMessageId(), std::optional<QString>(QStringLiteral("launcher-1-0")));
        QVERIFY(sent.dialog && sent.dialog->lastMessage() == QStringLiteral("hello player"));

        const auto notify = player.waitFor(QStringLiteral("message/notify"));
        QVERIFY(notify);
        const auto arrived = player.api->messageFromSocketPayload(*notify);
        QVERIFY(arrived);
        // The HTTP answer and the socket frame must name the same stored message, not two copies
        // of it.
        QCOMPARE(arrived->id(), sent.message.id());
        QCOMPARE(arrived->dialogId(), dialogId);
        QCOMPARE(arrived->fromLogin(), std::optional<QString>(QStringLiteral("demo")));
        // The launcher adds one for the message itself, so the frame's count is the one before it.
        const auto notifyDialog = player.api->dialogFromSocketPayload(*notify);
        QVERIFY(notifyDialog);
        QCOMPARE(notifyDialog->unreadCount(), 0);
        QCOMPARE(notifyDialog->title(), QStringLiteral("demo"));

        const auto echo = demo.waitFor(QStringLiteral("message/my"));
        QVERIFY(echo);
        QVERIFY(hasClientId(*echo, QStringLiteral("launcher-1-0")));

        const auto reply = awaitTask(
            player.api->sendMessage(QStringLiteral("launcher-2-0"), dialogId, QStringLiteral("hi demo"), player.user));
        const auto back = demo.waitFor(QStringLiteral("message/notify"));
        QVERIFY(back);
        QCOMPARE(demo.api->messageFromSocketPayload(*back)->text(), QStringLiteral("hi demo"));
        // Narrowed to the reply's client id, so that some other echo could not satisfy the check.
        QVERIFY(player.waitFor(QStringLiteral("message/my"),
                               [](const Json &f) { return hasClientId(f, QStringLiteral("launcher-2-0")); }));
        // Nobody hears their own message as a notification, nor another's as an echo.
        QCOMPARE(demo.count(QStringLiteral("message/notify")), 1);
        QCOMPARE(player.count(QStringLiteral("message/my")), 1);

        // Stored for both, in order, and counted unread until read.
        const auto snapshot = awaitTask(demo.api->fetchMessenger(dialogId, demo.user));
        // At least four: the two seeded messages of this dialog and the two sent here. The newest
        // come last, so the final two are checked from the end.
        QVERIFY(snapshot.messages.size() >= 4);
        QCOMPARE(snapshot.messages.last().id(), reply.message.id());
        QCOMPARE(snapshot.messages[snapshot.messages.size() - 2].id(), sent.message.id());
        auto listed = dialogWith(snapshot.dialogs, [&](const auto &d) { return d.id() == dialogId; });
        // The player's reply is the one message the demo has not read. Fetching the history did
        // not mark it as read; the explicit call below does.
        QCOMPARE(listed->unreadCount(), 1);
        const auto read = awaitTask(demo.api->markDialogRead(dialogId, demo.user));
        QVERIFY(read && read->unreadCount() == 0);

        // A repeated send of the same client message is not stored twice.
        const auto again = awaitTask(
            player.api->sendMessage(QStringLiteral("launcher-2-0"), dialogId, QStringLiteral("hi demo"), player.user));
        QCOMPARE(again.message.id(), reply.message.id());
        QCOMPARE(awaitTask(demo.api->fetchMessenger(dialogId, demo.user)).messages.size(), snapshot.messages.size());
    }

    void editsRemovalsAndPinsReachEveryMember()
    {
        Player demo = signIn(QStringLiteral("demo"), QStringLiteral("velmoro-demo"));
        Player player = signIn(QStringLiteral("player"), QStringLiteral("player-demo"));
        // Only the player listens here. The demo, who makes most of the changes, sees them in the
        // answers to its own calls.
        QVERIFY(connect(player));
        const qint64 dialogId = directDialogId(demo, QStringLiteral("1002"));
        const QString id =
            awaitTask(demo.api->sendMessage(QStringLiteral("c-1"), dialogId, QStringLiteral("typo"), demo.user))
                .message.id();

        // The player is a member and may read the message but is not its author. Editing and
        // deleting are refused with the same text.
        QCOMPARE(failureText<MessengerApiException>(player.api->editMessage(id, QStringLiteral("mine"), player.user)),
                 QStringLiteral("You can edit or delete only your own messages."));
        QCOMPARE(failureText<MessengerApiException>(player.api->deleteMessage(id, player.user)),
                 QStringLiteral("You can edit or delete only your own messages."));

        const auto edited = awaitTask(demo.api->editMessage(id, QStringLiteral("fixed"), demo.user));
        QVERIFY(edited.message.edited());
        const auto editFrame = player.waitFor(QStringLiteral("message/edited"));
        QVERIFY(editFrame);
        QCOMPARE(player.api->messageFromSocketPayload(*editFrame)->text(), QStringLiteral("fixed"));

        // Either member may pin; the dialog then names the pinned message.
        const auto pinned = awaitTask(player.api->pinMessage(id, true, player.user));
        QVERIFY(pinned.message.pinned());
        QVERIFY(pinned.dialog && pinned.dialog->pinnedMessage() && pinned.dialog->pinnedMessage()->id() == id);
        // The player did the pinning and still gets the frame, so this change is sent to the
        // acting member as well.
        QVERIFY(player.waitFor(QStringLiteral("message/pinned")));

        // Deleting keeps the message as a marked entry with its text emptied, and takes away the
        // pin set just before.
        const auto removed = awaitTask(demo.api->deleteMessage(id, demo.user));
        QVERIFY(removed.message.deleted());
        QVERIFY(removed.message.text().isEmpty());
        QVERIFY(removed.dialog && !removed.dialog->pinnedMessage());
        const auto deleteFrame = player.waitFor(QStringLiteral("message/deleted"));
        QVERIFY(deleteFrame);
        QVERIFY(player.api->messageFromSocketPayload(*deleteFrame)->deleted());
        // The preview becomes empty and does not fall back to the seeded message before it,
        // because the deleted message is still the last one of the dialog.
        QCOMPARE(player.api->dialogFromSocketPayload(*deleteFrame)->lastMessage(), QString());

        // A deleted message accepts no further changes: a second delete and a pin get the same
        // refusal, even for the author.
        QCOMPARE(failureText<MessengerApiException>(demo.api->deleteMessage(id, demo.user)),
                 QStringLiteral("Message was already deleted."));
        QCOMPARE(failureText<MessengerApiException>(demo.api->pinMessage(id, true, demo.user)),
                 QStringLiteral("Message was already deleted."));
    }

    // Two launchers: each player's messenger controller over its own live connection.
    void twoControllersChatLive()
    {
        Player demo = signIn(QStringLiteral("demo"), QStringLiteral("velmoro-demo"));
        Player player = signIn(QStringLiteral("player"), QStringLiteral("player-demo"));
        // The controllers work on the players' clients and are declared after them, so they are
        // destroyed first.
        auto demoChat = makeController<MessengerController>(*demo.api, demo.user);
        auto playerChat = makeController<MessengerController>(*player.api, player.user);
        // Frames each chat heard, after the chat itself applied them.
        QStringList demoHeard, playerHeard;
        QObject::connect(&demoChat->connection(), &ReconnectingWebSocket::textReceived, this,
                         [&](const QString &frame) { demoHeard.append(frame); });
        QObject::connect(&playerChat->connection(), &ReconnectingWebSocket::textReceived, this,
                         [&](const QString &frame) { playerHeard.append(frame); });
        // Searches the raw text, so it depends on the service writing compact JSON with no space
        // after the colon. The default empty `text` is contained in any frame, which leaves just
        // the type to match.
        const auto heard = [](const QStringList &frames, const char *type, const QString &text = {}) {
            return std::any_of(frames.begin(), frames.end(), [&](const QString &frame) {
                return frame.contains(QStringLiteral("\"type\":\"%1\"").arg(QLatin1String(type)))
                       && frame.contains(text);
            });
        };
        awaitTask(demoChat->initialize());
        awaitTask(playerChat->initialize());
        QVERIFY(!demoChat->error() && !playerChat->error());
        // Opening takes several turns of the event loop, hence the retrying check. The same goes
        // for the QTRY checks further down wherever the result comes over a socket.
        QTRY_VERIFY(demoChat->connection().isOpen() && playerChat->connection().isOpen());
        // The auth frames go out on open; the service's answers say it knows both sockets.
        QTRY_VERIFY(heard(demoHeard, "auth") && heard(playerHeard, "auth"));

        // The player opens the direct dialog and writes; the demo has no chat open.
        awaitTask(playerChat->openDirectDialog(QStringLiteral("1001")));
        const qint64 dialogId = playerChat->activeDialogId();
        QVERIFY(dialogId > 0);
        // The seeded dialogs may already hold unread messages, so the later checks compare with
        // this number and not with zero.
        const int demoUnreadBefore = demoChat->unreadCount();
        // The spaces around the text are there to be removed: the notification below must read
        // "hello demo" without them.
        awaitTask(playerChat->sendMessage(QStringLiteral("  hello demo  ")));
        QVERIFY(!playerChat->error());

        QTRY_COMPARE(demoChat->notificationCounter(), 1);
        QCOMPARE(demoChat->lastNotificationTitle(), std::optional<QString>(QStringLiteral("player")));
        QCOMPARE(demoChat->lastNotificationBody(), std::optional<QString>(QStringLiteral("hello demo")));
        QCOMPARE(demoChat->lastNotificationEvent()->dialogId(), dialogId);
        QCOMPARE(demoChat->unreadCount(), demoUnreadBefore + 1);
        // The dialog with the newest message moves to the top of the list.
        QCOMPARE(demoChat->dialogs().first()->id(), dialogId);
        QCOMPARE(demoChat->dialogs().first()->lastMessage(), QStringLiteral("hello demo"));

        // The echo replaced the sender's pending copy: one bubble, delivered.
        auto withText = [](const MessengerController &chat, const QString &text) {
            return std::count_if(chat.messages().begin(), chat.messages().end(),
                                 [&](const MessengerMessagePtr &m) { return m->text() == text; });
        };
        // Waits for the echo before counting. Counted earlier, a single bubble could be just the
        // pending copy and would prove nothing about the two being merged.
        QTRY_VERIFY(heard(playerHeard, "message/my", QStringLiteral("hello demo")));
        QCOMPARE(withText(*playerChat, QStringLiteral("hello demo")), 1);
        QVERIFY(!playerChat->messages().last()->pending());

        // The demo opens the chat (read on the service too) and answers; it arrives in the open chat.
        awaitTask(demoChat->openDialogById(dialogId));
        QCOMPARE(withText(*demoChat, QStringLiteral("hello demo")), 1);
        // Opening the chat takes away the one unread message counted above, which brings the total
        // back to where it started.
        QTRY_COMPARE(demoChat->unreadCount(), demoUnreadBefore);
        awaitTask(demoChat->sendMessage(QStringLiteral("hi player")));
        QTRY_COMPARE(withText(*playerChat, QStringLiteral("hi player")), 1);
        QCOMPARE(playerChat->notificationCounter(), 0); // the chat is open: no notification
        QTRY_COMPARE(playerChat->activeDialog()->unreadCount(), 0);
        QTRY_VERIFY(heard(demoHeard, "message/my", QStringLiteral("hi player"))); // the echo
        QCOMPARE(withText(*demoChat, QStringLiteral("hi player")), 1);

        // Both see the same history after a reload.
        awaitTask(playerChat->refresh(dialogId));
        QCOMPARE(playerChat->messages().last()->text(), QStringLiteral("hi player"));
        QCOMPARE(playerChat->messages()[playerChat->messages().size() - 2]->text(), QStringLiteral("hello demo"));
    }

    void gameInviteArrivesAsAnInvite()
    {
        Player demo = signIn(QStringLiteral("demo"), QStringLiteral("velmoro-demo"));
        Player player = signIn(QStringLiteral("player"), QStringLiteral("player-demo"));
        QVERIFY(connect(player));
        const qint64 dialogId = directDialogId(demo, QStringLiteral("1002"));
        // The invitation is built from plain field structs, which are moved into the game and
        // server objects at the call.
        LauncherGame::Fields game;
        game.id = QStringLiteral("lumen-isles");
        game.title = QStringLiteral("Lumen Isles");
        LauncherGameServer::Fields server;
        server.id = QStringLiteral("srv-1");
        server.instance = 2;
        server.requestId = QStringLiteral("req-9");

        const auto sent =
            awaitTask(demo.api->sendGameInvite(QStringLiteral("invite-1-0"), dialogId, LauncherGame(std::move(game)),
                                               LauncherGameServer(std::move(server)), demo.user));
        QCOMPARE(sent.message.kind(), MessengerMessageKind::gameInvite);
        const auto notify = player.waitFor(QStringLiteral("message/notify"));
        QVERIFY(notify);
        const auto arrived = player.api->messageFromSocketPayload(*notify);
        QVERIFY(arrived && arrived->gameInvite());
        QCOMPARE(arrived->gameInvite()->gameTitle(), QStringLiteral("Lumen Isles"));
        // The login is not among the fields filled in above; it belongs to the signed-in sender.
        QCOMPARE(arrived->gameInvite()->inviterLogin(), std::optional<QString>(QStringLiteral("demo")));
        QVERIFY(!arrived->gameInvite()->isExpired());
        // The dialog list has to show an invitation by the same preview the message itself gives,
        // as there is no typed text to show.
        QCOMPARE(player.api->dialogFromSocketPayload(*notify)->lastMessage(), arrived->previewText());
        // The demo sent the invitation and still may not edit it, so the refusal depends on the
        // kind of message and not on its author.
        QCOMPARE(
            failureText<MessengerApiException>(demo.api->editMessage(arrived->id(), QStringLiteral("x"), demo.user)),
            QStringLiteral("You do not have permission for this action."));
    }

    void groupMembershipFollowsTheOwner()
    {
        Player demo = signIn(QStringLiteral("demo"), QStringLiteral("velmoro-demo"));
        Player player = signIn(QStringLiteral("player"), QStringLiteral("player-demo"));
        QVERIFY(connect(demo));
        QVERIFY(connect(player));

        // 1002 is named twice and the owner not at all. The group still has three members: 1001,
        // 1002 and 2002. The title loses its outer spaces.
        const MessengerDialog group = awaitTask(
            demo.api->createGroupDialog({QStringLiteral("1002"), QStringLiteral("2002"), QStringLiteral("1002")},
                                        QStringLiteral(" Raid night "), demo.user));
        QCOMPARE(group.title(), QStringLiteral("Raid night"));
        QCOMPARE(group.members().size(), 3);
        const auto created = player.waitFor(QStringLiteral("dialog/created"));
        QVERIFY(created);
        QCOMPARE(player.api->dialogFromSocketPayload(*created)->id(), group.id());

        awaitTask(
            player.api->sendMessage(QStringLiteral("g-1"), group.id(), QStringLiteral("count me in"), player.user));
        const auto notify = demo.waitFor(QStringLiteral("message/notify"));
        QVERIFY(notify);
        QCOMPARE(demo.api->dialogFromSocketPayload(*notify)->title(), QStringLiteral("Raid night"));

        // The owner 1001 is in the requested list but not in the result, so an owner is not kept
        // as an admin too.
        const auto admins = awaitTask(
            demo.api->updateGroupAdmins({QStringLiteral("1002"), QStringLiteral("1001")}, group.id(), demo.user));
        QCOMPARE(admins.adminIds(), QStringList{QStringLiteral("1002")});
        QVERIFY(player.waitFor(QStringLiteral("dialog/updated")));

        // The player has just become an admin, so this tests the protection of the owner and not a
        // lack of rights.
        QCOMPARE(failureText<MessengerApiException>(
                     player.api->removeGroupMembers(group.id(), {QStringLiteral("1001")}, player.user)),
                 QStringLiteral("The conference owner cannot be removed."));
        awaitTask(demo.api->removeGroupMembers(group.id(), {QStringLiteral("1002")}, demo.user));
        // The removed player is told over their own socket, although they no longer belong to the
        // group when the frame arrives.
        const auto removed = player.waitFor(QStringLiteral("dialog/removed"));
        QVERIFY(removed);
        QCOMPARE(removed->value("dialogId", qint64(0)), group.id());
        QCOMPARE(failureText<MessengerApiException>(player.api->sendMessage(
                     QStringLiteral("g-2"), group.id(), QStringLiteral("still here?"), player.user)),
                 QStringLiteral("You do not have access to this dialog."));
        // With 1002 gone the group has 1001 and 2002. Removing one more would leave a single
        // member, below the minimum of two.
        QCOMPARE(failureText<MessengerApiException>(
                     demo.api->removeGroupMembers(group.id(), {QStringLiteral("2002")}, demo.user)),
                 QStringLiteral("Conference must keep at least two members."));
    }

    void refusalsUseTheServiceCodes()
    {
        Player demo = signIn(QStringLiteral("demo"), QStringLiteral("velmoro-demo"));
        Player player = signIn(QStringLiteral("player"), QStringLiteral("player-demo"));
        const auto dialogs = awaitTask(demo.api->fetchMessenger(0, demo.user)).dialogs;
        const qint64 direct = dialogWith(dialogs, [](const auto &d) { return d.companionUserId() == "1002"; })->id();
        const qint64 group = dialogWith(dialogs, [](const auto &d) { return d.isGroup(); })->id();
        const qint64 demoOfficial = dialogWith(dialogs, [](const auto &d) { return d.official(); })->id();
        // Needs some user to start from and is replaced in the block below.
        LauncherUser forged = demo.user;
        {
            LauncherUser::Fields fields;
            fields.userId = demo.user.userId();
            fields.login = demo.user.login();
            fields.accessToken = player.user.accessToken(); // a live token, but someone else's
            forged = LauncherUser(std::move(fields));
        }
        auto send = [&](Player &who, qint64 dialogId, const QString &text) {
            return who.api->sendMessage(QStringLiteral("x"), dialogId, text, who.user);
        };
        // Each row holds a task, which can be moved but not copied; that is why the loop takes the
        // rows by non-const reference and moves the task out.
        struct Refusal {
            const char *name;
            QCoro::Task<MessengerMessageResult> task;
            QString expected;
        } cases[] = {
            {"blank text", send(demo, direct, QStringLiteral("  ")), QStringLiteral("Message text is empty.")},
            {"501 characters", send(demo, direct, QString(501, QLatin1Char('a'))),
             QStringLiteral("Message text is too long.")},
            {"unknown dialog", send(demo, 987654, QStringLiteral("hi")), QStringLiteral("Dialog was not found.")},
            {"another player's official dialog", send(player, demoOfficial, QStringLiteral("hi")),
             QStringLiteral("You do not have access to this dialog.")},
            {"writing to the official dialog", send(demo, demoOfficial, QStringLiteral("hi")),
             QStringLiteral("You do not have permission for this action.")},
            {"token of another account",
             demo.api->sendMessage(QStringLiteral("x"), direct, QStringLiteral("hi"), forged),
             QStringLiteral("Session expired. Sign in again.")},
            {"unknown message", demo.api->editMessage(QStringLiteral("999999"), QStringLiteral("x"), demo.user),
             QStringLiteral("Message was not found.")},
        };
        for (Refusal &c : cases)
            QVERIFY2(failureText<MessengerApiException>(std::move(c.task)) == c.expected, c.name);

        // One character over the limit of 120. The description further down is likewise one over
        // its 500.
        QCOMPARE(failureText<MessengerApiException>(
                     demo.api->createGroupDialog({QStringLiteral("1002")}, QString(121, QLatin1Char('t')), demo.user)),
                 QStringLiteral("Conference title must contain 1-120 characters."));
        QCOMPARE(failureText<MessengerApiException>(
                     demo.api->createGroupDialog({QStringLiteral("no-such-player")}, QStringLiteral("t"), demo.user)),
                 QStringLiteral("Only friends can be added to a conference."));
        // The player belongs to this group but does not manage it, so the refusal is about rights
        // and not about access.
        QCOMPARE(failureText<MessengerApiException>(
                     player.api->updateGroupDialog(group, QStringLiteral("Mine now"), QString(), player.user)),
                 QStringLiteral("You do not have permission for this action."));
        QCOMPARE(failureText<MessengerApiException>(demo.api->updateGroupDialog(
                     group, QStringLiteral("Squad"), QString(501, QLatin1Char('d')), demo.user)),
                 QStringLiteral("Conference description must be 500 characters or shorter."));
        // The counterpart of the 501-character case above: exactly 500 are accepted and stored in
        // full.
        QCOMPARE(
            awaitTask(demo.api->sendMessage(QStringLiteral("y"), direct, QString(500, QLatin1Char('a')), demo.user))
                .message.text()
                .size(),
            500);
    }

    // 50 sends in five minutes, then the limit; the stored history pages back to the start.
    void sendLimitAndOlderPages()
    {
        Player demo = signIn(QStringLiteral("demo"), QStringLiteral("velmoro-demo"));
        Player player = signIn(QStringLiteral("player"), QStringLiteral("player-demo"));
        const qint64 dialogId = directDialogId(demo, QStringLiteral("1002"));
        // Sends m0 to m49, which uses up the demo's allowance exactly; the next send is the 51st
        // and is refused.
        for (int i = 0; i < 50; ++i)
            awaitTask(demo.api->sendMessage(QStringLiteral("d-%1").arg(i), dialogId, QStringLiteral("m%1").arg(i),
                                            demo.user));
        QCOMPARE(failureText<MessengerApiException>(
                     demo.api->sendMessage(QStringLiteral("d-50"), dialogId, QStringLiteral("one more"), demo.user)),
                 QStringLiteral("Limit reached: no more than 50 messages per 5 minutes."));
        // The limit counts per sender: the player can still write in the same dialog after the
        // demo has reached it.
        for (int i = 0; i < 10; ++i)
            awaitTask(player.api->sendMessage(QStringLiteral("p-%1").arg(i), dialogId, QStringLiteral("p%1").arg(i),
                                              player.user));

        const auto first = awaitTask(player.api->fetchMessenger(dialogId, player.user));
        // The dialog holds 62 messages: 2 seeded, 50 from the demo and 10 from the player. The
        // newest page of 50 is therefore m10 to m49 followed by p0 to p9.
        QCOMPARE(first.messages.size(), 50);
        QVERIFY(first.hasMore);
        QCOMPARE(first.messages.last().text(), QStringLiteral("p9"));
        // Asks for what lies before the oldest message shown, m10. That leaves 12: the two seeded
        // ones and m0 to m9, so the refused 51st send was not stored.
        const auto older = awaitTask(player.api->fetchMessagesPage(first.messages.first().id(), dialogId, player.user));
        QCOMPARE(older.messages.size(), 2 + 60 - 50); // the two seeded messages come first
        QVERIFY(!older.hasMore);
        QCOMPARE(older.messages.last().text(), QStringLiteral("m9"));
    }

    void groupPictureIsCheckedStoredAndServed()
    {
        Player demo = signIn(QStringLiteral("demo"), QStringLiteral("velmoro-demo"));
        Player player = signIn(QStringLiteral("player"), QStringLiteral("player-demo"));
        const auto dialogs = awaitTask(demo.api->fetchMessenger(0, demo.user)).dialogs;
        const qint64 group = dialogWith(dialogs, [](const auto &d) { return d.isGroup(); })->id();

        QTemporaryFile text, png;
        // A temporary file has no name until it is opened, and the uploads below go by name.
        QVERIFY(text.open() && png.open());
        text.write("not a picture");
        // The eight-byte PNG signature and 64 bytes of filler, 72 in all. It is no picture that
        // could be shown, so acceptance here rests on the opening bytes.
        const QByteArray pngBytes = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, '\x01');
        png.write(pngBytes);
        // The upload reads the files by name, so the buffered bytes must reach the disk first.
        text.flush();
        png.flush();

        QCOMPARE(failureText<MessengerApiException>(demo.api->uploadGroupAvatar(group, text.fileName(), demo.user)),
                 QStringLiteral("Conference avatar does not match requirements."));
        // Uses the file that is accepted a moment later, so the refusal can be due only to the
        // player not managing the group.
        QCOMPARE(failureText<MessengerApiException>(player.api->uploadGroupAvatar(group, png.fileName(), player.user)),
                 QStringLiteral("You do not have permission for this action."));
        const MessengerDialog updated = awaitTask(demo.api->uploadGroupAvatar(group, png.fileName(), demo.user));
        QVERIFY(updated.avatarUrl());

        QNetworkAccessManager network;
        // Declared after the network manager, so the reply is freed before it.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(*updated.avatarUrl()))));
        // Created before the event loop runs again, so the end of the download cannot slip by
        // unnoticed.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        // Byte for byte the uploaded file: the service keeps it as it came and does not convert
        // it.
        QCOMPARE(reply->readAll(), pngBytes);
    }

    // Frames that do not read, oversized frames and sockets without a live session change nothing.
    void socketShrugsOffHostileFramesAndStrangers()
    {
        Player demo = signIn(QStringLiteral("demo"), QStringLiteral("velmoro-demo"));
        Player player = signIn(QStringLiteral("player"), QStringLiteral("player-demo"));

        Player stranger;
        {
            // The right user id with a made-up token, so it is the token that must fail.
            LauncherUser::Fields fields;
            fields.userId = player.user.userId();
            fields.accessToken = QStringLiteral("guessed");
            stranger.user = LauncherUser(std::move(fields));
        }
        stranger.api =
            std::make_unique<MessengerApi>(m_services->baseUrl(), MessengerApi::webSocketUriFor(m_services->baseUrl()));
        QVERIFY(!connect(stranger));
        // connect() would also be false if nothing had come back. This makes sure that the service
        // really answered "failed".
        QCOMPARE(stranger.waitFor(QStringLiteral("auth"))->value("auth", ""), "failed");

        Player noisy;
        noisy.api =
            std::make_unique<MessengerApi>(m_services->baseUrl(), MessengerApi::webSocketUriFor(m_services->baseUrl()));
        noisy.socket = awaitTask(noisy.api->connectWebSocket());
        QSignalSpy noisyClosed(noisy.socket.get(), &QWebSocket::disconnected);
        // Text that is no JSON, JSON that is no object, a type that is no string, a user id of the
        // wrong shape and an empty frame. None of them gets an answer checked here; the service
        // just has to keep running.
        for (const QString &junk : {QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("{\"type\":7}"),
                                    QStringLiteral("{\"type\":\"auth\",\"userId\":{\"a\":[]}}"), QString()})
            noisy.socket->sendTextMessage(junk);
        noisy.socket->sendBinaryMessage(QByteArray(16, '\0'));
        // 71,680 characters, all ASCII, so the frame has as many bytes.
        noisy.socket->sendTextMessage(QString(70 * 1024, QLatin1Char('[')));
        QVERIFY(noisyClosed.wait(5000)); // the oversized frame ends that connection, nothing else

        // An ordinary player can still connect and be notified after all of the above, which shows
        // that the trouble stayed with the noisy connection.
        QVERIFY(connect(player));
        const qint64 dialogId = directDialogId(demo, QStringLiteral("1002"));
        awaitTask(demo.api->sendMessage(QStringLiteral("s-1"), dialogId, QStringLiteral("ping?"), demo.user));
        QVERIFY(player.waitFor(QStringLiteral("message/notify")));
        // That a frame does not come cannot be waited for, so a short pause gives it time to
        // arrive. The player's copy of the same message is already here by now.
        QTest::qWait(200);
        QCOMPARE(stranger.count(QStringLiteral("message/notify")), 0);

        // After signing out, the session's socket hears nothing more.
        AuthApi auth(m_services->baseUrl());
        awaitTask(auth.signOut(player.user));
        awaitTask(demo.api->sendMessage(QStringLiteral("s-2"), dialogId, QStringLiteral("gone?"), demo.user));
        QTest::qWait(300);
        // Still the one notification from "ping?", which stays in the kept frames; "gone?" would
        // have made it two.
        QCOMPARE(player.count(QStringLiteral("message/notify")), 1);
    }
};

// Runs the tests under a QCoreApplication, which gives the sockets an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestDemoMessenger)
#include "test_demo_messenger.moc"
