// Demo messenger service: direct, group and official dialogs between the demo
// accounts and a few directory players, kept in memory for the life of the
// process, and the live socket at "/websocket" on the same port (as the
// development build expects it). Every request and every socket proves its
// user with a live session of the demo account service; inputs are capped and
// a frame that does not read is ignored.
//
// Seeded for the two accounts "demo" (1001) and "player" (1002): their direct
// dialog, the group "Demo squad" (owner demo, with player and nova), an
// official dialog each, and a direct dialog of demo with nova.
//
// Events on the socket: "message/notify" to the other members and
// "message/my" to the sender's own sockets for a new message; "message/edited",
// "message/deleted", "message/pinned" and "message/unpinned" to every member;
// "dialog/created", "dialog/updated" and "dialog/removed" for groups. The
// dialog in a "message/notify" carries the recipient's unread count before the
// message, since the launcher adds one for the message itself.

#include "demo_messenger_state.h"

#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace velmoro::demo {
namespace {

using namespace chat;

// A JSON route: a bounded object body whose "userId" and "accessToken" name a live session.
testing::Handler chatRoute(const std::shared_ptr<ChatState> &state, ChatHandler handler)
{
    return [state, handler = std::move(handler)](const FakeRequest &request) {
        if (request.body.size() > kChatMaxBodyBytes)
            return FakeReply::json(chatRefusal(chatServerError), 413);
        Json body;
        try {
            body = request.json();
        } catch (const std::exception &) {
            return FakeReply::json(chatRefusal(chatServerError), 400);
        }
        if (!body.is_object())
            return FakeReply::json(chatRefusal(chatServerError), 400);
        const auto caller = chatCaller(*state, chatBodyText(body, "userId"), chatBodyText(body, "accessToken"));
        if (!caller)
            return chatError(chatSessionExpired);
        return handler(*state, *caller, body);
    };
}

// ---- seed ------------------------------------------------------------------------

void chatSeed(ChatState &state)
{
    state.people = {
        {QStringLiteral("1001"), QStringLiteral("demo")},       {QStringLiteral("1002"), QStringLiteral("player")},
        {QStringLiteral("2001"), QStringLiteral("nova")},       {QStringLiteral("2002"), QStringLiteral("riverfox")},
        {QStringLiteral("2003"), QStringLiteral("quartz")},     {QStringLiteral("2004"), QStringLiteral("emberly")},
        {QStringLiteral("2005"), QStringLiteral("tidewalker")}, {QStringLiteral("2006"), QStringLiteral("pixelmoth")},
        {QStringLiteral("2007"), QStringLiteral("granite")},    {kChatOfficialId, kChatOfficialName}};
    const QString demo = QStringLiteral("1001"), player = QStringLiteral("1002"), nova = QStringLiteral("2001");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    constexpr qint64 minute = 60 * 1000;

    ChatDialog &direct = chatAddDialog(state, ChatKind::direct, {demo, player});
    chatAppend(state, direct, player, QStringLiteral("Hi! Ready for the Lumen Isles treasure hunt tonight?"),
               now - 120 * minute);
    chatAppend(state, direct, demo, QStringLiteral("Sure, see you at eight."), now - 110 * minute);
    direct.unread.clear();

    ChatDialog &group = chatAddDialog(state, ChatKind::group, {demo, player, nova});
    group.title = QStringLiteral("Demo squad");
    group.description = QStringLiteral("Weekend raids and building sessions.");
    group.createdBy = demo;
    chatAppend(state, group, nova, QStringLiteral("Who is online this evening?"), now - 180 * minute);
    chatAppend(state, group, player, QStringLiteral("I am, after dinner."), now - 150 * minute);
    group.unread.clear();
    group.unread.insert(demo, 1);

    chatOfficialDialog(state, demo);
    chatOfficialDialog(state, player);

    ChatDialog &novaDialog = chatAddDialog(state, ChatKind::direct, {demo, nova});
    chatAppend(state, novaDialog, nova, QStringLiteral("Found a new cave on Lumen Isles, come and look!"),
               now - 30 * minute);
}

void registerMessenger(testing::FakeBackend &backend, const DemoContext &context)
{
    auto state = std::make_shared<ChatState>();
    state->baseUrl = context.baseUrl;
    chatSeed(*state);

    const std::pair<const char *, ChatHandler> routes[] = {
        {"/messenger", chatFetch},
        {"/message/list", chatPage},
        {"/dialog/read", chatRead},
        {"/message/getDialogId/byUserId2", chatDirect},
        {"/official/dialog", chatOfficial},
        {"/message/send", chatSend},
        {"/message/game-invite/send", chatInvite},
        {"/message/edit", chatEdit},
        {"/message/delete", chatDelete},
        {"/message/pin", chatPin},
        {"/dialog/group/create", chatCreateGroup},
        {"/dialog/group/update", chatUpdateGroup},
        {"/dialog/group/members/add", chatAddMembers},
        {"/dialog/group/members/remove", chatRemoveMembers},
        {"/dialog/group/admins/update", chatUpdateAdmins},
    };
    for (const auto &[path, handler] : routes)
        backend.route("POST", path, chatRoute(state, handler));
    backend.route("POST", "/dialog/group/avatar/upload",
                  [state](const FakeRequest &request) { return chatUploadAvatar(*state, request); });
    backend.routePrefix("GET", "/messenger/media/dialog-",
                        [state](const FakeRequest &request) { return chatMedia(*state, request); });

    // The socket shares the HTTP port: the backend hands upgrade requests over.
    auto *server =
        new QWebSocketServer(QStringLiteral("velmoro-demo-messenger"), QWebSocketServer::NonSecureMode, &backend);
    server->setMaxPendingConnections(kChatMaxSockets);
    QObject::connect(server, &QWebSocketServer::newConnection, server, [server, state] {
        while (QWebSocket *socket = server->nextPendingConnection())
            chatAcceptSocket(state, socket);
    });
    backend.setUpgradeHandler([server, state](QTcpSocket *socket) {
        if (state->clients.size() >= kChatMaxSockets) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        server->handleConnection(socket);
    });
    // The service's keep-alive; the launcher ignores it.
    auto *ping = new QTimer(&backend);
    QObject::connect(ping, &QTimer::timeout, ping, [weak = std::weak_ptr<ChatState>(state)] {
        if (const auto state = weak.lock())
            for (const ChatClient &client : std::as_const(state->clients))
                if (!client.userId.isEmpty())
                    chatSendFrame(client.socket, Json{{"type", "ping"}});
    });
    ping->start(kChatPingIntervalMs);
}

const DemoModuleRegistration registration("messenger", registerMessenger);

} // namespace
} // namespace velmoro::demo
