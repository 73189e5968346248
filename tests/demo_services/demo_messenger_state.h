#pragma once
// The demo messenger's state and the parts its files share; the service
// itself is described in demo_messenger.cpp.

#include "demo_registry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace velmoro::demo::chat {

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

inline const QString kChatOfficialId = QStringLiteral("velmoro");
inline const QString kChatOfficialName = QStringLiteral("Velmoro");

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

using ChatHandler = std::function<FakeReply(ChatState &, const QString &caller, const Json &body)>;

// ---- people and dialogs (demo_messenger_dialogs.cpp)

std::string chatText(const QString &value);
Json chatRefusal(int code);
FakeReply chatError(int code);
QString chatBodyText(const Json &body, const char *key);
qint64 chatBodyInteger(const Json &body, const char *key);
// Each id once, in order; nothing when the list is too long to be real.
QStringList chatBodyIds(const Json &body, const char *key);
const ChatPerson *chatPerson(const ChatState &state, const QString &id);
QString chatLogin(const ChatState &state, const QString &id);
// The caller of a request or socket: a live session of the account service.
std::optional<QString> chatCaller(ChatState &state, const QString &userId, const QString &token);
bool chatManages(const ChatDialog &dialog, const QString &userId);
Json chatMessageJson(const ChatState &state, const ChatMessage &message);
// The dialog as `viewer` sees it.
Json chatDialogJson(const ChatState &state, const ChatDialog &dialog, const QString &viewer);
// The dialog `userId` may read, or the error code that says why not.
std::variant<ChatDialog *, int> chatMemberDialog(ChatState &state, qint64 dialogId, const QString &userId);
// The message `userId` may see, with its dialog.
std::variant<std::pair<ChatDialog *, ChatMessage *>, int> chatMemberMessage(ChatState &state, const QString &messageId,
                                                                            const QString &userId);
Json chatMessageReply(const ChatState &state, const ChatDialog &dialog, const ChatMessage &message,
                      const QString &viewer);
Json chatDialogReply(const ChatState &state, const ChatDialog &dialog, const QString &viewer);
std::optional<int> chatTextProblem(const QString &text);
ChatDialog &chatAddDialog(ChatState &state, ChatKind kind, const QStringList &members);
ChatMessage &chatAppend(ChatState &state, ChatDialog &dialog, const QString &from, const QString &text, qint64 mills);
bool chatOverSendLimit(ChatState &state, const QString &userId);
// The official dialog of a user, made on first use.
ChatDialog &chatOfficialDialog(ChatState &state, const QString &userId);

// ---- the live socket (demo_messenger_socket.cpp)

void chatSendFrame(QWebSocket *socket, const Json &frame);
// Every socket of `userId` whose session is still live; a signed-out one hears nothing more.
void chatSendToUser(ChatState &state, const QString &userId, const Json &frame);
// `type` with the message and each member's own view of the dialog.
void chatSendToMembers(ChatState &state, const ChatDialog &dialog, const char *type, const ChatMessage *message);
void chatAcceptSocket(const std::shared_ptr<ChatState> &state, QWebSocket *socket);
// A new message is told to the others (with their unread count before it) and echoed to the sender.
void chatAnnounce(ChatState &state, const ChatDialog &dialog, const ChatMessage &message);

// ---- messages (demo_messenger_messages.cpp)

FakeReply chatFetch(ChatState &state, const QString &caller, const Json &body);
FakeReply chatPage(ChatState &state, const QString &caller, const Json &body);
FakeReply chatRead(ChatState &state, const QString &caller, const Json &body);
FakeReply chatDirect(ChatState &state, const QString &caller, const Json &body);
FakeReply chatOfficial(ChatState &state, const QString &caller, const Json &);
FakeReply chatSend(ChatState &state, const QString &caller, const Json &body);
FakeReply chatInvite(ChatState &state, const QString &caller, const Json &body);
FakeReply chatEdit(ChatState &state, const QString &caller, const Json &body);
FakeReply chatDelete(ChatState &state, const QString &caller, const Json &body);
// One pinned message per dialog: pinning another unpins the earlier one.
FakeReply chatPin(ChatState &state, const QString &caller, const Json &body);

// ---- groups (demo_messenger_groups.cpp)

FakeReply chatCreateGroup(ChatState &state, const QString &caller, const Json &body);
FakeReply chatUpdateGroup(ChatState &state, const QString &caller, const Json &body);
FakeReply chatAddMembers(ChatState &state, const QString &caller, const Json &body);
FakeReply chatRemoveMembers(ChatState &state, const QString &caller, const Json &body);
// The complete new set of administrators; only the owner sets it.
FakeReply chatUpdateAdmins(ChatState &state, const QString &caller, const Json &body);
FakeReply chatUploadAvatar(ChatState &state, const FakeRequest &request);
// "/messenger/media/dialog-<id>-<revision>": the group's current picture.
FakeReply chatMedia(const ChatState &state, const FakeRequest &request);

} // namespace velmoro::demo::chat
