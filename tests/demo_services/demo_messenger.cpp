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
#include "demo_registry.h"

#include "core/backend/messenger_json_readers.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <functional>
#include <memory>
#include <variant>

namespace velmoro::demo {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReply;
using testing::FakeRequest;

constexpr qsizetype kChatMaxBodyBytes = 64 * 1024;
constexpr qsizetype kChatMaxAvatarBytes = 2 * 1024 * 1024;
constexpr qsizetype kChatMaxFrameBytes = 64 * 1024;
constexpr int kChatMaxTextLength = 500;
constexpr int kChatMaxTitleLength = 120;
constexpr int kChatMaxDescriptionLength = 500;
constexpr int kChatMaxIdLength = 128;
constexpr int kChatMaxGroupMembers = 50;
constexpr int kChatMaxDialogs = 2000;
constexpr int kChatMaxKeptMessages = 2000; // per dialog; the oldest go first
constexpr int kChatMaxPage = 100;
constexpr int kChatMaxSockets = 64;
constexpr int kChatSendLimit = 50;
constexpr qint64 kChatSendWindowMs = 5 * 60 * 1000;
constexpr int kChatPingIntervalMs = 30 * 1000;
constexpr int kChatAuthWaitMs = 30 * 1000;
constexpr qint64 kChatInviteLifetimeMs = 600 * 1000;

// The service's error codes, as the launcher's table reads them.
enum ChatError {
    chatSessionExpired = 0,
    chatNoAccess = 1,
    chatTextEmpty = 2,
    chatTextTooLong = 3,
    chatDialogNotFound = 4,
    chatServerError = 5,
    chatMessageNotFound = 6,
    chatNotOwnMessage = 7,
    chatAlreadyDeleted = 8,
    chatOnlyFriends = 9,
    chatNoFriendSelected = 10,
    chatNoPermission = 11,
    chatBadTitle = 12,
    chatBadDescription = 13,
    chatBadAvatar = 14,
    chatMemberLimit = 15,
    chatOwnerStays = 16,
    chatTwoMembersStay = 17,
    chatRateLimited = 19,
};

const QString kChatOfficialId = QStringLiteral("velmoro");
const QString kChatOfficialName = QStringLiteral("Velmoro");

struct ChatPerson {
    QString id;
    QString login;
};

struct ChatMessage {
    QString id;
    qint64 dialogId = 0;
    QString fromUserId;
    QString text;
    qint64 mills = 0;
    QString clientMessageId;
    bool edited = false;
    bool deleted = false;
    bool pinned = false;
    Json invite; // the game invite payload; null for a text message
};

enum class ChatKind { direct, group, official };

struct ChatDialog {
    qint64 id = 0;
    ChatKind kind = ChatKind::direct;
    QString title;
    QString description;
    QString createdBy;
    QStringList members;
    QStringList admins; // besides the owner
    QHash<QString, int> unread;
    QList<ChatMessage> messages; // oldest first
    QString pinnedMessageId;
    QByteArray avatar;
    QByteArray avatarType;
    int avatarRevision = 0;
};

struct ChatClient {
    QPointer<QWebSocket> socket;
    QString userId; // empty until the auth frame names a live session
    QString token;
};

struct ChatState {
    QUrl baseUrl;
    QList<ChatPerson> people;
    QMap<qint64, ChatDialog> dialogs;
    QHash<QString, qint64> dialogOfMessage;
    QHash<QString, QList<qint64>> sendTimes; // user id -> times of recent sends
    QList<ChatClient> clients;
    qint64 nextDialogId = 1;
    qint64 nextMessageId = 101;
};

std::string chatText(const QString &value)
{
    return value.toStdString();
}

Json chatRefusal(int code)
{
    return Json{{"type", "error"}, {"error", code}};
}

FakeReply chatError(int code)
{
    return FakeReply::json(chatRefusal(code));
}

QString chatBodyText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).trimmed();
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    return {};
}

qint64 chatBodyInteger(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it != body.end() && it->is_number_integer())
        return it->get<qint64>();
    bool ok = false;
    const qint64 value = chatBodyText(body, key).toLongLong(&ok);
    return ok ? value : 0;
}

// Each id once, in order; nothing when the list is too long to be real.
QStringList chatBodyIds(const Json &body, const char *key)
{
    QStringList ids;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_array() || it->size() > std::size_t(kChatMaxGroupMembers * 2))
        return ids;
    for (const Json &item : *it) {
        const QString id = item.is_string()           ? QString::fromStdString(item.get<std::string>()).trimmed()
                           : item.is_number_integer() ? QString::number(item.get<qint64>())
                                                      : QString();
        if (!id.isEmpty() && id.size() <= kChatMaxIdLength && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

const ChatPerson *chatPerson(const ChatState &state, const QString &id)
{
    for (const ChatPerson &person : state.people)
        if (person.id == id)
            return &person;
    return nullptr;
}

QString chatLogin(const ChatState &state, const QString &id)
{
    const ChatPerson *person = chatPerson(state, id);
    return person ? person->login : id;
}

// The caller of a request or socket: a live session of the account service.
std::optional<QString> chatCaller(ChatState &state, const QString &userId, const QString &token)
{
    const std::optional<QString> login = demo_sessions::loginFor(userId, token);
    if (!login)
        return std::nullopt;
    if (!chatPerson(state, userId))
        state.people.append(ChatPerson{userId, *login});
    return userId;
}

bool chatManages(const ChatDialog &dialog, const QString &userId)
{
    return dialog.kind == ChatKind::group && (dialog.createdBy == userId || dialog.admins.contains(userId));
}

const ChatMessage *chatFindMessage(const ChatDialog &dialog, const QString &id)
{
    for (const ChatMessage &message : dialog.messages)
        if (message.id == id)
            return &message;
    return nullptr;
}

Json chatMessageJson(const ChatState &state, const ChatMessage &message)
{
    Json json{{"id", chatText(message.id)},
              {"dialogId", message.dialogId},
              {"fromUserId", chatText(message.fromUserId)},
              {"fromLogin", chatText(chatLogin(state, message.fromUserId))},
              {"text", chatText(message.text)},
              {"mills", message.mills}};
    if (!message.clientMessageId.isEmpty())
        json["clientMessageId"] = chatText(message.clientMessageId);
    json["edited"] = message.edited;
    json["deleted"] = message.deleted;
    json["pinned"] = message.pinned;
    if (!message.invite.is_null() && !message.deleted) {
        json["messageType"] = "game_invite";
        json["payload"] = message.invite;
    }
    return json;
}

// The list line of a dialog, worded as the launcher words it.
QString chatPreview(const ChatState &state, const ChatMessage &message)
{
    if (message.deleted)
        return {};
    const Json json = chatMessageJson(state, message);
    const auto read = messenger_json::messageFromJson(&json, state.baseUrl);
    return read ? read->previewText() : message.text;
}

Json chatPersonJson(const ChatState &state, const QString &id)
{
    return Json{{"userId", chatText(id)}, {"login", chatText(chatLogin(state, id))}, {"avatar", nullptr}};
}

// The dialog as `viewer` sees it.
Json chatDialogJson(const ChatState &state, const ChatDialog &dialog, const QString &viewer)
{
    Json json{{"id", dialog.id}};
    switch (dialog.kind) {
    case ChatKind::direct: {
        QString other;
        for (const QString &member : dialog.members)
            if (member != viewer)
                other = member;
        json["type"] = "direct";
        json["isGroup"] = false;
        json["userId2"] = chatText(other);
        json["companion"] = chatPersonJson(state, other);
        break;
    }
    case ChatKind::group: {
        json["type"] = "group";
        json["isGroup"] = true;
        json["title"] = chatText(dialog.title);
        json["description"] = chatText(dialog.description);
        Json members = Json::array();
        for (const QString &member : dialog.members) {
            Json entry = chatPersonJson(state, member);
            entry["isOwner"] = member == dialog.createdBy;
            entry["isAdmin"] = member == dialog.createdBy || dialog.admins.contains(member);
            members.push_back(std::move(entry));
        }
        json["members"] = std::move(members);
        json["memberCount"] = dialog.members.size();
        json["createdBy"] = chatText(dialog.createdBy);
        Json admins = Json::array();
        for (const QString &admin : dialog.admins)
            admins.push_back(chatText(admin));
        json["adminIds"] = std::move(admins);
        json["canManage"] = chatManages(dialog, viewer);
        if (!dialog.avatar.isEmpty()) {
            const std::string path =
                "/messenger/media/dialog-" + std::to_string(dialog.id) + "-" + std::to_string(dialog.avatarRevision);
            json["avatar"] = Json{{"originalUrl", path}, {"thumbnailUrl", path}};
        }
        break;
    }
    case ChatKind::official:
        json["type"] = "official";
        json["isGroup"] = false;
        json["title"] = chatText(kChatOfficialName);
        json["official"] = true;
        json["verified"] = true;
        json["companion"] = chatPersonJson(state, kChatOfficialId);
        break;
    }
    json["unread"] = dialog.unread.value(viewer);
    if (!dialog.messages.isEmpty()) {
        json["lastMessage"] = chatText(chatPreview(state, dialog.messages.last()));
        json["lastMessageAt"] = dialog.messages.last().mills;
    }
    if (const ChatMessage *pinned = chatFindMessage(dialog, dialog.pinnedMessageId))
        json["pinnedMessage"] = chatMessageJson(state, *pinned);
    return json;
}

// ---- the live socket -------------------------------------------------------------

void chatSendFrame(QWebSocket *socket, const Json &frame)
{
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        socket->sendTextMessage(QString::fromStdString(frame.dump()));
}

// Every socket of `userId` whose session is still live; a signed-out one hears nothing more.
void chatSendToUser(ChatState &state, const QString &userId, const Json &frame)
{
    for (ChatClient &client : state.clients) {
        if (client.userId.isEmpty() || client.userId != userId)
            continue;
        if (!demo_sessions::loginFor(client.userId, client.token)) {
            client.userId.clear();
            client.token.clear();
            continue;
        }
        chatSendFrame(client.socket, frame);
    }
}

// `type` with the message and each member's own view of the dialog.
void chatSendToMembers(ChatState &state, const ChatDialog &dialog, const char *type, const ChatMessage *message)
{
    for (const QString &member : dialog.members) {
        Json frame{{"type", type}};
        if (message)
            frame["message"] = chatMessageJson(state, *message);
        frame["dialog"] = chatDialogJson(state, dialog, member);
        chatSendToUser(state, member, frame);
    }
}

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
        client.userId = caller.value_or(QString());
        client.token = caller ? token : QString();
    }
    Json reply{{"type", "auth"}, {"auth", caller ? "success" : "failed"}};
    if (caller)
        reply["userId"] = chatText(*caller);
    chatSendFrame(socket, reply);
}

void chatAcceptSocket(const std::shared_ptr<ChatState> &state, QWebSocket *socket)
{
    if (socket->requestUrl().path() != QLatin1String("/websocket") || state->clients.size() >= kChatMaxSockets) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
        return;
    }
    socket->setMaxAllowedIncomingFrameSize(kChatMaxFrameBytes);
    socket->setMaxAllowedIncomingMessageSize(kChatMaxFrameBytes);
    state->clients.append(ChatClient{socket, {}, {}});
    // A socket that never names a live session does not keep its place.
    QTimer::singleShot(kChatAuthWaitMs, socket, [weak = std::weak_ptr<ChatState>(state), socket] {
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
        socket->deleteLater();
    });
}

// ---- messages --------------------------------------------------------------------

// The dialog `userId` may read, or the error code that says why not.
std::variant<ChatDialog *, int> chatMemberDialog(ChatState &state, qint64 dialogId, const QString &userId)
{
    const auto it = state.dialogs.find(dialogId);
    if (it == state.dialogs.end())
        return int(chatDialogNotFound);
    if (!it->members.contains(userId))
        return int(chatNoAccess);
    return &*it;
}

// The message `userId` may see, with its dialog.
std::variant<std::pair<ChatDialog *, ChatMessage *>, int> chatMemberMessage(ChatState &state, const QString &messageId,
                                                                            const QString &userId)
{
    const auto it = state.dialogs.find(state.dialogOfMessage.value(messageId));
    if (messageId.isEmpty() || it == state.dialogs.end() || !it->members.contains(userId))
        return int(chatMessageNotFound);
    for (ChatMessage &message : it->messages)
        if (message.id == messageId)
            return std::make_pair(&*it, &message);
    return int(chatMessageNotFound);
}

Json chatMessageReply(const ChatState &state, const ChatDialog &dialog, const ChatMessage &message,
                      const QString &viewer)
{
    return Json{{"type", "success"},
                {"message", chatMessageJson(state, message)},
                {"dialog", chatDialogJson(state, dialog, viewer)}};
}

Json chatDialogReply(const ChatState &state, const ChatDialog &dialog, const QString &viewer)
{
    return Json{{"type", "success"}, {"dialog", chatDialogJson(state, dialog, viewer)}};
}

std::optional<int> chatTextProblem(const QString &text)
{
    if (text.isEmpty())
        return int(chatTextEmpty);
    if (text.size() > kChatMaxTextLength)
        return int(chatTextTooLong);
    return std::nullopt;
}

ChatDialog &chatAddDialog(ChatState &state, ChatKind kind, const QStringList &members)
{
    ChatDialog dialog;
    dialog.id = state.nextDialogId++;
    dialog.kind = kind;
    dialog.members = members;
    return state.dialogs.insert(dialog.id, dialog).value();
}

ChatMessage &chatAppend(ChatState &state, ChatDialog &dialog, const QString &from, const QString &text, qint64 mills)
{
    ChatMessage message;
    message.id = QString::number(state.nextMessageId++);
    message.dialogId = dialog.id;
    message.fromUserId = from;
    message.text = text;
    message.mills = mills;
    state.dialogOfMessage.insert(message.id, dialog.id);
    dialog.messages.append(message);
    while (dialog.messages.size() > kChatMaxKeptMessages)
        state.dialogOfMessage.remove(dialog.messages.takeFirst().id);
    for (const QString &member : dialog.members)
        if (member != from)
            dialog.unread[member] += 1;
    return dialog.messages.last();
}

// A new message is told to the others (with their unread count before it) and echoed to the sender.
void chatAnnounce(ChatState &state, const ChatDialog &dialog, const ChatMessage &message)
{
    for (const QString &member : dialog.members) {
        const bool mine = member == message.fromUserId;
        Json view = chatDialogJson(state, dialog, member);
        if (!mine)
            view["unread"] = std::max(0, dialog.unread.value(member) - 1);
        chatSendToUser(state, member,
                       Json{{"type", mine ? "message/my" : "message/notify"},
                            {"message", chatMessageJson(state, message)},
                            {"dialog", std::move(view)}});
    }
}

bool chatOverSendLimit(ChatState &state, const QString &userId)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<qint64> &times = state.sendTimes[userId];
    times.removeIf([now](qint64 at) { return now - at >= kChatSendWindowMs; });
    if (times.size() >= kChatSendLimit)
        return true;
    times.append(now);
    return false;
}

// The official dialog of a user, made on first use.
ChatDialog &chatOfficialDialog(ChatState &state, const QString &userId)
{
    for (ChatDialog &dialog : state.dialogs)
        if (dialog.kind == ChatKind::official && dialog.members.contains(userId))
            return dialog;
    ChatDialog &dialog = chatAddDialog(state, ChatKind::official, {kChatOfficialId, userId});
    chatAppend(state, dialog, kChatOfficialId,
               QStringLiteral("Welcome to Velmoro! News and updates from the team arrive in this dialog."),
               QDateTime::currentMSecsSinceEpoch() - 24LL * 3600 * 1000);
    return dialog;
}

using ChatHandler = std::function<FakeReply(ChatState &, const QString &caller, const Json &body)>;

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

FakeReply chatFetch(ChatState &state, const QString &caller, const Json &body)
{
    chatOfficialDialog(state, caller);
    const qint64 dialogId = chatBodyInteger(body, "dialogId");
    const int limit = int(std::clamp<qint64>(chatBodyInteger(body, "messagesLimit"), 1, kChatMaxPage));
    Json messages = Json::array();
    bool hasMore = false;
    if (dialogId > 0) {
        const auto found = chatMemberDialog(state, dialogId, caller);
        if (const int *code = std::get_if<int>(&found))
            return chatError(*code);
        const ChatDialog &dialog = *std::get<ChatDialog *>(found);
        const qsizetype from = std::max<qsizetype>(0, dialog.messages.size() - limit);
        for (qsizetype i = from; i < dialog.messages.size(); ++i)
            messages.push_back(chatMessageJson(state, dialog.messages[i]));
        hasMore = from > 0;
    }
    Json dialogs = Json::array();
    for (const ChatDialog &dialog : std::as_const(state.dialogs))
        if (dialog.members.contains(caller))
            dialogs.push_back(chatDialogJson(state, dialog, caller));
    return FakeReply::json(Json{
        {"type", "success"}, {"dialogs", std::move(dialogs)}, {"messages", messages}, {"messagesHasMore", hasMore}});
}

FakeReply chatPage(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatMemberDialog(state, chatBodyInteger(body, "dialogId"), caller);
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    const ChatDialog &dialog = *std::get<ChatDialog *>(found);
    const int limit = int(std::clamp<qint64>(chatBodyInteger(body, "limit"), 1, kChatMaxPage));
    const QString before = chatBodyText(body, "beforeMessageId");
    qsizetype end = 0; // a message no longer kept has nothing older either
    for (qsizetype i = 0; i < dialog.messages.size(); ++i)
        if (dialog.messages[i].id == before)
            end = i;
    const qsizetype from = std::max<qsizetype>(0, end - limit);
    Json messages = Json::array();
    for (qsizetype i = from; i < end; ++i)
        messages.push_back(chatMessageJson(state, dialog.messages[i]));
    return FakeReply::json(Json{{"type", "success"}, {"messages", messages}, {"hasMore", from > 0}});
}

FakeReply chatRead(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatMemberDialog(state, chatBodyInteger(body, "dialogId"), caller);
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    ChatDialog &dialog = *std::get<ChatDialog *>(found);
    dialog.unread.remove(caller);
    return FakeReply::json(chatDialogReply(state, dialog, caller));
}

FakeReply chatDirect(ChatState &state, const QString &caller, const Json &body)
{
    const QString other = chatBodyText(body, "userId2");
    if (other == caller || other == kChatOfficialId || !chatPerson(state, other))
        return chatError(chatDialogNotFound);
    for (ChatDialog &dialog : state.dialogs)
        if (dialog.kind == ChatKind::direct && dialog.members.contains(caller) && dialog.members.contains(other))
            return FakeReply::json(chatDialogReply(state, dialog, caller));
    if (state.dialogs.size() >= kChatMaxDialogs)
        return chatError(chatServerError);
    return FakeReply::json(chatDialogReply(state, chatAddDialog(state, ChatKind::direct, {caller, other}), caller));
}

FakeReply chatOfficial(ChatState &state, const QString &caller, const Json &)
{
    return FakeReply::json(chatDialogReply(state, chatOfficialDialog(state, caller), caller));
}

// Common steps of both sends; `fill` completes the new message.
FakeReply chatPost(ChatState &state, const QString &caller, const Json &body, const QString &text,
                   const std::function<void(ChatMessage &)> &fill)
{
    const auto found = chatMemberDialog(state, chatBodyInteger(body, "dialogId"), caller);
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    ChatDialog &dialog = *std::get<ChatDialog *>(found);
    if (dialog.kind == ChatKind::official)
        return chatError(chatNoPermission); // the team writes, players read
    const QString clientId = chatBodyText(body, "clientMessageId");
    if (clientId.size() > kChatMaxIdLength)
        return chatError(chatServerError);
    // A repeated send of the same client message is answered with the stored one.
    for (const ChatMessage &message : std::as_const(dialog.messages))
        if (!clientId.isEmpty() && message.clientMessageId == clientId && message.fromUserId == caller)
            return FakeReply::json(chatMessageReply(state, dialog, message, caller));
    if (chatOverSendLimit(state, caller))
        return chatError(chatRateLimited);
    ChatMessage &message = chatAppend(state, dialog, caller, text, QDateTime::currentMSecsSinceEpoch());
    message.clientMessageId = clientId;
    if (fill)
        fill(message);
    const ChatMessage stored = message;
    chatAnnounce(state, dialog, stored);
    return FakeReply::json(chatMessageReply(state, dialog, stored, caller));
}

FakeReply chatSend(ChatState &state, const QString &caller, const Json &body)
{
    const QString text = chatBodyText(body, "text");
    if (const auto problem = chatTextProblem(text))
        return chatError(*problem);
    return chatPost(state, caller, body, text, {});
}

QString chatGameTitle(const QString &gameId)
{
    static const QHash<QString, QString> titles{{QStringLiteral("lumen-isles"), QStringLiteral("Lumen Isles")},
                                                {QStringLiteral("forge-keep"), QStringLiteral("Forge Keep")},
                                                {QStringLiteral("starlight-race"), QStringLiteral("Starlight Race")}};
    return titles.value(gameId, gameId);
}

FakeReply chatInvite(ChatState &state, const QString &caller, const Json &body)
{
    const QString gameId = chatBodyText(body, "gameId");
    const QString serverId = chatBodyText(body, "serverId");
    if (gameId.isEmpty() || gameId.size() > 64 || serverId.isEmpty() || serverId.size() > kChatMaxIdLength)
        return FakeReply::json(Json{{"type", "error_message"}, {"message", "This game server cannot be joined."}});
    const QString login = chatLogin(state, caller);
    const qint64 instance = chatBodyInteger(body, "instance");
    const QString requestId = chatBodyText(body, "requestId").left(kChatMaxIdLength);
    return chatPost(state, caller, body, login + QStringLiteral(" приглашает вас в игру"), [&](ChatMessage &message) {
        message.invite = Json{{"schemaVersion", 1},
                              {"inviteId", chatText(QStringLiteral("invite-") + message.id)},
                              {"gameId", chatText(gameId)},
                              {"gameTitle", chatText(chatGameTitle(gameId))},
                              {"inviterLogin", chatText(login)},
                              {"serverId", chatText(serverId)},
                              {"instance", instance},
                              {"requestId", chatText(requestId)},
                              {"expiresAt", message.mills + kChatInviteLifetimeMs}};
    });
}

FakeReply chatEdit(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatMemberMessage(state, chatBodyText(body, "messageId"), caller);
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    auto [dialog, message] = std::get<0>(found);
    if (message->fromUserId != caller)
        return chatError(chatNotOwnMessage);
    if (message->deleted)
        return chatError(chatAlreadyDeleted);
    if (!message->invite.is_null())
        return chatError(chatNoPermission);
    const QString text = chatBodyText(body, "text");
    if (const auto problem = chatTextProblem(text))
        return chatError(*problem);
    message->text = text;
    message->edited = true;
    chatSendToMembers(state, *dialog, "message/edited", message);
    return FakeReply::json(chatMessageReply(state, *dialog, *message, caller));
}

FakeReply chatDelete(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatMemberMessage(state, chatBodyText(body, "messageId"), caller);
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    auto [dialog, message] = std::get<0>(found);
    if (message->fromUserId != caller)
        return chatError(chatNotOwnMessage);
    if (message->deleted)
        return chatError(chatAlreadyDeleted);
    message->deleted = true;
    message->pinned = false;
    message->text.clear();
    if (dialog->pinnedMessageId == message->id)
        dialog->pinnedMessageId.clear();
    chatSendToMembers(state, *dialog, "message/deleted", message);
    return FakeReply::json(chatMessageReply(state, *dialog, *message, caller));
}

// One pinned message per dialog: pinning another unpins the earlier one.
FakeReply chatPin(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatMemberMessage(state, chatBodyText(body, "messageId"), caller);
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    auto [dialog, message] = std::get<0>(found);
    if (message->deleted)
        return chatError(chatAlreadyDeleted);
    const auto flag = body.find("pinned");
    const bool pinned = flag != body.end() && flag->is_boolean() && flag->get<bool>();
    if (pinned) {
        for (ChatMessage &other : dialog->messages)
            other.pinned = false;
        dialog->pinnedMessageId = message->id;
    } else if (dialog->pinnedMessageId == message->id) {
        dialog->pinnedMessageId.clear();
    }
    message->pinned = pinned;
    chatSendToMembers(state, *dialog, pinned ? "message/pinned" : "message/unpinned", message);
    return FakeReply::json(chatMessageReply(state, *dialog, *message, caller));
}

// ---- groups ----------------------------------------------------------------------

std::optional<int> chatGroupTextProblem(const QString &title, const QString &description)
{
    if (title.isEmpty() || title.size() > kChatMaxTitleLength)
        return int(chatBadTitle);
    if (description.size() > kChatMaxDescriptionLength)
        return int(chatBadDescription);
    return std::nullopt;
}

// Ids of people who can join: known players, never the official account.
std::optional<int> chatJoinProblem(const ChatState &state, const QStringList &ids)
{
    if (ids.isEmpty())
        return int(chatNoFriendSelected);
    for (const QString &id : ids)
        if (id == kChatOfficialId || !chatPerson(state, id))
            return int(chatOnlyFriends);
    return std::nullopt;
}

// The group `caller` manages, or the error code.
std::variant<ChatDialog *, int> chatManagedGroup(ChatState &state, const QString &caller, qint64 dialogId)
{
    const auto found = chatMemberDialog(state, dialogId, caller);
    if (std::holds_alternative<int>(found))
        return found;
    ChatDialog *dialog = std::get<ChatDialog *>(found);
    if (!chatManages(*dialog, caller))
        return int(chatNoPermission);
    return dialog;
}

FakeReply chatCreateGroup(ChatState &state, const QString &caller, const Json &body)
{
    const QString title = chatBodyText(body, "title");
    if (const auto problem = chatGroupTextProblem(title, {}))
        return chatError(*problem);
    QStringList ids = chatBodyIds(body, "memberIds");
    ids.removeAll(caller);
    if (const auto problem = chatJoinProblem(state, ids))
        return chatError(*problem);
    if (ids.size() + 1 > kChatMaxGroupMembers)
        return chatError(chatMemberLimit);
    if (state.dialogs.size() >= kChatMaxDialogs)
        return chatError(chatServerError);
    ChatDialog &dialog = chatAddDialog(state, ChatKind::group, QStringList{caller} + ids);
    dialog.title = title;
    dialog.createdBy = caller;
    chatSendToMembers(state, dialog, "dialog/created", nullptr);
    return FakeReply::json(chatDialogReply(state, dialog, caller));
}

FakeReply chatUpdateGroup(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatManagedGroup(state, caller, chatBodyInteger(body, "dialogId"));
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    ChatDialog &dialog = *std::get<ChatDialog *>(found);
    const QString title = chatBodyText(body, "title");
    const QString description = chatBodyText(body, "description");
    if (const auto problem = chatGroupTextProblem(title, description))
        return chatError(*problem);
    dialog.title = title;
    dialog.description = description;
    chatSendToMembers(state, dialog, "dialog/updated", nullptr);
    return FakeReply::json(chatDialogReply(state, dialog, caller));
}

FakeReply chatAddMembers(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatManagedGroup(state, caller, chatBodyInteger(body, "dialogId"));
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    ChatDialog &dialog = *std::get<ChatDialog *>(found);
    const QStringList ids = chatBodyIds(body, "memberIds");
    if (const auto problem = chatJoinProblem(state, ids))
        return chatError(*problem);
    QStringList added;
    for (const QString &id : ids)
        if (!dialog.members.contains(id))
            added.append(id);
    if (dialog.members.size() + added.size() > kChatMaxGroupMembers)
        return chatError(chatMemberLimit);
    const QStringList earlier = dialog.members;
    dialog.members += added;
    for (const QString &member : dialog.members)
        chatSendToUser(state, member,
                       Json{{"type", earlier.contains(member) ? "dialog/updated" : "dialog/created"},
                            {"dialog", chatDialogJson(state, dialog, member)}});
    return FakeReply::json(chatDialogReply(state, dialog, caller));
}

FakeReply chatRemoveMembers(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatManagedGroup(state, caller, chatBodyInteger(body, "dialogId"));
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    ChatDialog &dialog = *std::get<ChatDialog *>(found);
    QStringList removed;
    for (const QString &id : chatBodyIds(body, "memberIds")) {
        if (id == dialog.createdBy)
            return chatError(chatOwnerStays);
        if (dialog.admins.contains(id) && caller != dialog.createdBy)
            return chatError(chatNoPermission); // only the owner removes administrators
        if (dialog.members.contains(id))
            removed.append(id);
    }
    if (removed.isEmpty())
        return chatError(chatNoFriendSelected);
    if (dialog.members.size() - removed.size() < 2)
        return chatError(chatTwoMembersStay);
    for (const QString &id : removed) {
        dialog.members.removeAll(id);
        dialog.admins.removeAll(id);
        dialog.unread.remove(id);
        chatSendToUser(state, id, Json{{"type", "dialog/removed"}, {"dialogId", dialog.id}});
    }
    chatSendToMembers(state, dialog, "dialog/updated", nullptr);
    return FakeReply::json(chatDialogReply(state, dialog, caller));
}

// The complete new set of administrators; only the owner sets it.
FakeReply chatUpdateAdmins(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatManagedGroup(state, caller, chatBodyInteger(body, "dialogId"));
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    ChatDialog &dialog = *std::get<ChatDialog *>(found);
    if (dialog.createdBy != caller)
        return chatError(chatNoPermission);
    QStringList admins;
    for (const QString &id : chatBodyIds(body, "adminIds"))
        if (id != dialog.createdBy && dialog.members.contains(id))
            admins.append(id);
    dialog.admins = admins;
    chatSendToMembers(state, dialog, "dialog/updated", nullptr);
    return FakeReply::json(chatDialogReply(state, dialog, caller));
}

// The parts of a multipart form by name (at most a few; the content without its closing line break).
QHash<QByteArray, QByteArray> chatFormParts(const FakeRequest &request)
{
    QHash<QByteArray, QByteArray> parts;
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return parts;
    const QByteArray delimiter = "--" + type.mid(at + 9).trimmed();
    qsizetype start = request.body.indexOf(delimiter);
    while (start >= 0 && parts.size() < 8) {
        start += delimiter.size();
        if (request.body.mid(start, 2) == "--")
            break;
        const qsizetype headEnd = request.body.indexOf("\r\n\r\n", start);
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, start);
        if (headEnd < 0 || next < 0 || headEnd > next)
            break;
        const QByteArray head = request.body.mid(start, headEnd - start);
        const qsizetype nameAt = head.indexOf("name=\"");
        const qsizetype nameEnd = nameAt < 0 ? -1 : head.indexOf('"', nameAt + 6);
        if (nameEnd > nameAt)
            parts.insert(head.mid(nameAt + 6, nameEnd - nameAt - 6), request.body.mid(headEnd + 4, next - headEnd - 4));
        start = next + 2;
    }
    return parts;
}

QByteArray chatImageType(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return "image/png";
    if (bytes.size() > 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "image/webp";
    return {};
}

FakeReply chatUploadAvatar(ChatState &state, const FakeRequest &request)
{
    if (request.body.size() > kChatMaxAvatarBytes + kChatMaxBodyBytes)
        return chatError(chatBadAvatar);
    const QHash<QByteArray, QByteArray> parts = chatFormParts(request);
    const auto caller = chatCaller(state, QString::fromUtf8(parts.value("userId")).trimmed(),
                                   QString::fromUtf8(parts.value("accessToken")).trimmed());
    if (!caller)
        return chatError(chatSessionExpired);
    const auto found = chatManagedGroup(state, *caller, parts.value("dialogId").trimmed().toLongLong());
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    ChatDialog &dialog = *std::get<ChatDialog *>(found);
    const QByteArray file = parts.value("file");
    const QByteArray type = chatImageType(file);
    if (type.isEmpty() || file.size() > kChatMaxAvatarBytes)
        return chatError(chatBadAvatar);
    dialog.avatar = file;
    dialog.avatarType = type;
    dialog.avatarRevision += 1;
    chatSendToMembers(state, dialog, "dialog/updated", nullptr);
    return FakeReply::json(chatDialogReply(state, dialog, *caller));
}

// "/messenger/media/dialog-<id>-<revision>": the group's current picture.
FakeReply chatMedia(const ChatState &state, const FakeRequest &request)
{
    const QList<QByteArray> fields = request.path.mid(int(sizeof("/messenger/media/dialog-")) - 1).split('-');
    const auto it = state.dialogs.find(fields.value(0).toLongLong());
    if (fields.size() != 2 || it == state.dialogs.end() || it->avatar.isEmpty()
        || fields[1].toInt() != it->avatarRevision)
        return FakeReply::json(chatRefusal(chatDialogNotFound), 404);
    return FakeReply::text(it->avatar, 200, it->avatarType);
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
