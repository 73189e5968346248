// The messenger's live socket: who may listen, and the events sent to members.

#include "demo_messenger_state.h"

#include "core/backend/messenger_json_readers.h"

#include <QTimer>
#include <QWebSocket>

#include <algorithm>

namespace velmoro::demo::chat {

// Keeps the list of live sockets and turns changes in the chat into frames for them. A socket is
// accepted without a user, gains one through an auth frame, and leaves the list when it
// disconnects. Events go out member by member through chatSendToUser, which picks the sockets
// signed in as that person, so one user may listen on several. A frame for a socket that is not
// connected is dropped, not queued.
void chatSendFrame(QWebSocket *socket, const Json &frame)
{
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        socket->sendTextMessage(QString::fromStdString(frame.dump()));
}

void chatSendToUser(ChatState &state, const QString &userId, const Json &frame)
{
    for (ChatClient &client : state.clients) {
        if (client.userId.isEmpty() || client.userId != userId)
            continue;
        // The session is looked up again before each event, so one that ended after auth stops
        // receiving. The socket stays in the list without a user and can send auth again.
        if (!demo_sessions::loginFor(client.userId, client.token)) {
            client.userId.clear();
            client.token.clear();
            continue;
        }
        chatSendFrame(client.socket, frame);
    }
}

void chatSendToMembers(ChatState &state, const ChatDialog &dialog, const char *type, const ChatMessage *message)
{
    for (const QString &member : dialog.members) {
        // Built anew for each member, because chatDialogJson gives the dialog as that member sees
        // it. Without a message the field is left out.
        Json frame{{"type", type}};
        if (message)
            frame["message"] = chatMessageJson(state, *message);
        frame["dialog"] = chatDialogJson(state, dialog, member);
        chatSendToUser(state, member, frame);
    }
}

namespace {

void chatHandleFrame(ChatState &state, QWebSocket *socket, const QString &text)
{
    const std::optional<Json> frame = messenger_json::parseSocketFrame(text);
    if (!frame)
        return;
    const QString type = chatBodyText(*frame, "type");
    if (type == QLatin1String("ping")) {
        chatSendFrame(socket, Json{{"type", "pong"}});
        return;
    }
    if (type != QLatin1String("auth"))
        return;
    const QString userId = chatBodyText(*frame, "userId");
    const QString token = chatBodyText(*frame, "accessToken");
    const std::optional<QString> caller = chatCaller(state, userId, token);
    for (ChatClient &client : state.clients) {
        if (client.socket != socket)
            continue;
        // A failed auth also clears an earlier sign-in on the same socket, so the old user's
        // events stop.
        client.userId = caller.value_or(QString());
        client.token = caller ? token : QString();
    }
    Json reply{{"type", "auth"}, {"auth", caller ? "success" : "failed"}};
    if (caller)
        reply["userId"] = chatText(*caller);
    chatSendFrame(socket, reply);
}

} // namespace

void chatAcceptSocket(const std::shared_ptr<ChatState> &state, QWebSocket *socket)
{
    if (socket->requestUrl().path() != QLatin1String("/websocket") || state->clients.size() >= kChatMaxSockets) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        // The disconnected handler further down is not connected yet, so a refused socket must be
        // scheduled for deletion here.
        socket->deleteLater();
        return;
    }
    socket->setMaxAllowedIncomingFrameSize(kChatMaxFrameBytes);
    socket->setMaxAllowedIncomingMessageSize(kChatMaxFrameBytes);
    state->clients.append(ChatClient{socket, {}, {}});
    // A socket that never names a live session does not keep its place.
    QTimer::singleShot(kChatAuthWaitMs, socket, [weak = std::weak_ptr<ChatState>(state), socket] {
        // The callbacks hold the state weakly, so a waiting timer or open socket does not keep it
        // alive.
        const auto state = weak.lock();
        if (!state)
            return;
        for (const ChatClient &client : std::as_const(state->clients))
            if (client.socket == socket && client.userId.isEmpty())
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    });
    // Binary frames are not part of the protocol: nothing listens to them.
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                     [weak = std::weak_ptr<ChatState>(state), socket](const QString &frame) {
                         if (const auto state = weak.lock())
                             chatHandleFrame(*state, socket, frame);
                     });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [weak = std::weak_ptr<ChatState>(state), socket] {
        if (const auto state = weak.lock())
            state->clients.removeIf([socket](const ChatClient &client) { return client.socket == socket; });
        // Deletion is deferred because this runs inside the socket's own signal.
        socket->deleteLater();
    });
}

void chatAnnounce(ChatState &state, const ChatDialog &dialog, const ChatMessage &message)
{
    for (const QString &member : dialog.members) {
        const bool mine = member == message.fromUserId;
        Json view = chatDialogJson(state, dialog, member);
        // Other members see their stored count less one, held at zero: 3 is sent as 2, while 1 and
        // 0 are both sent as 0. Just this view changes; the stored count stays as it is.
        if (!mine)
            view["unread"] = std::max(0, dialog.unread.value(member) - 1);
        chatSendToUser(state, member,
                       Json{{"type", mine ? "message/my" : "message/notify"},
                            {"message", chatMessageJson(state, message)},
                            {"dialog", std::move(view)}});
    }
}

} // namespace velmoro::demo::chat
