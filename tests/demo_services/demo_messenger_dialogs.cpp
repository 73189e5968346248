// The messenger's people and dialogs: lookups, the checks of a request's
// fields, and the JSON views of dialogs and messages as the launcher reads them.

#include "demo_messenger_state.h"

#include "core/backend/messenger_json_readers.h"

#include <QDateTime>

#include <algorithm>

namespace velmoro::demo::chat {

// Holds the shared groundwork of the messenger: reading request fields, finding people, dialogs
// and messages, and turning them into JSON. Handlers read their fields with the chatBody
// functions, then reach a dialog or message through chatMemberDialog or chatMemberMessage, which
// check membership on the way. Changes go through chatAddDialog and chatAppend, which keep the
// ids, the message index and the unread counts in step. The functions work on the ChatState passed
// in and return pointers or references into it, so these must not be kept across later changes.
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

// Accepts strings and whole numbers, so "1001" and 1001 name the same user. Other types, such as
// 1.5, true or null, count as missing and give an empty string.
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

// Takes a whole number or a string of digits, so 7 and " 7 " both give 7. A missing or unreadable
// value gives 0, which callers cannot tell from a real 0.
qint64 chatBodyInteger(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it != body.end() && it->is_number_integer())
        return it->get<qint64>();
    bool ok = false;
    const qint64 value = chatBodyText(body, key).toLongLong(&ok);
    return ok ? value : 0;
}

// Returns the ids in the order sent, without repeats: [1001, "1001", " 1002 "] gives "1001" and
// "1002". Blank, overlong or wrongly typed items are skipped.
QStringList chatBodyIds(const Json &body, const char *key)
{
    QStringList ids;
    const auto it = body.find(key);
    // A list over the cap is dropped whole, not cut short, so the caller sees it as empty. The cap
    // also bounds the repeated contains() search below.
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

// Returns null for an unknown id. The pointer refers into state.people, so do not hold it across
// chatCaller, which may append to that list.
const ChatPerson *chatPerson(const ChatState &state, const QString &id)
{
    for (const ChatPerson &person : state.people)
        if (person.id == id)
            return &person;
    return nullptr;
}

// Falls back to the id itself, so a message or member line still has a name to show when the
// person is not known.
QString chatLogin(const ChatState &state, const QString &id)
{
    const ChatPerson *person = chatPerson(state, id);
    return person ? person->login : id;
}

std::optional<QString> chatCaller(ChatState &state, const QString &userId, const QString &token)
{
    const std::optional<QString> login = demo_sessions::loginFor(userId, token);
    if (!login)
        return std::nullopt;
    // An account outside the seeded people is added at its first valid request, so that later
    // lookups find its login.
    if (!chatPerson(state, userId))
        state.people.append(ChatPerson{userId, *login});
    return userId;
}

// Always false for direct and official dialogs. The owner manages a group without having to be
// listed in its admins.
bool chatManages(const ChatDialog &dialog, const QString &userId)
{
    return dialog.kind == ChatKind::group && (dialog.createdBy == userId || dialog.admins.contains(userId));
}

namespace {

// Can return null even for an id that once existed, because chatAppend drops the oldest messages.
const ChatMessage *chatFindMessage(const ChatDialog &dialog, const QString &id)
{
    for (const ChatMessage &message : dialog.messages)
        if (message.id == id)
            return &message;
    return nullptr;
}

} // namespace

Json chatMessageJson(const ChatState &state, const ChatMessage &message)
{
    Json json{{"id", chatText(message.id)},
              {"dialogId", message.dialogId},
              {"fromUserId", chatText(message.fromUserId)},
              {"fromLogin", chatText(chatLogin(state, message.fromUserId))},
              {"text", chatText(message.text)},
              {"mills", message.mills}};
    // Left out when empty, so the key appears just for messages whose sender supplied an id of its
    // own.
    if (!message.clientMessageId.isEmpty())
        json["clientMessageId"] = chatText(message.clientMessageId);
    json["edited"] = message.edited;
    json["deleted"] = message.deleted;
    json["pinned"] = message.pinned;
    // A deleted invite loses its type and payload and is sent as a plain deleted message.
    if (!message.invite.is_null() && !message.deleted) {
        json["messageType"] = "game_invite";
        json["payload"] = message.invite;
    }
    return json;
}

namespace {

// The list line of a dialog, worded as the launcher words it.
QString chatPreview(const ChatState &state, const ChatMessage &message)
{
    if (message.deleted)
        return {};
    // Runs the message through the launcher's own reader, so the preview follows its wording, for
    // invites too. If the reader rejects the JSON, the raw text is used.
    const Json json = chatMessageJson(state, message);
    const auto read = messenger_json::messageFromJson(&json, state.baseUrl);
    return read ? read->previewText() : message.text;
}

Json chatPersonJson(const ChatState &state, const QString &id)
{
    return Json{{"userId", chatText(id)}, {"login", chatText(chatLogin(state, id))}, {"avatar", nullptr}};
}

} // namespace

// The result depends on the viewer: the companion, "canManage" and "unread" differ per member.
// Build it anew for each recipient instead of sending one copy to everyone.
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
            // The owner is reported as an admin as well, although "adminIds" lists just the stored
            // admins.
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
            // The revision is part of the path, so a changed avatar gets a new address: dialog 2
            // at revision 1 gives "/messenger/media/dialog-2-1". The start must match the prefix
            // route registered for the messenger.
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
    // Uses value(), so a viewer without an entry reads 0 and the const state stays untouched.
    json["unread"] = dialog.unread.value(viewer);
    if (!dialog.messages.isEmpty()) {
        json["lastMessage"] = chatText(chatPreview(state, dialog.messages.last()));
        json["lastMessageAt"] = dialog.messages.last().mills;
    }
    // The key is left out when nothing is pinned or the pinned message is no longer kept.
    if (const ChatMessage *pinned = chatFindMessage(dialog, dialog.pinnedMessageId))
        json["pinnedMessage"] = chatMessageJson(state, *pinned);
    return json;
}

// Gives either the dialog or an error code, and tells a missing dialog apart from one the user
// does not belong to. Callers must check which alternative they hold before using it.
std::variant<ChatDialog *, int> chatMemberDialog(ChatState &state, qint64 dialogId, const QString &userId)
{
    const auto it = state.dialogs.find(dialogId);
    if (it == state.dialogs.end())
        return int(chatDialogNotFound);
    if (!it->members.contains(userId))
        return int(chatNoAccess);
    return &*it;
}

std::variant<std::pair<ChatDialog *, ChatMessage *>, int> chatMemberMessage(ChatState &state, const QString &messageId,
                                                                            const QString &userId)
{
    const auto it = state.dialogs.find(state.dialogOfMessage.value(messageId));
    // A message in someone else's dialog gets the same code as a missing one, so the reply does
    // not reveal that it exists.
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

// Returns nothing when the text is acceptable; a text of exactly the maximum length passes. The
// length counts UTF-16 units, so an emoji outside the basic plane counts as two.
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
    // The map stores a copy, so the returned reference points at the stored dialog and not at the
    // local one; changes made through it take effect.
    return state.dialogs.insert(dialog.id, dialog).value();
}

// Adds a message and does the bookkeeping that belongs to it, so messages must not be appended to
// a dialog by hand. The returned reference is good until the dialog's message list changes again.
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
    // Removes the oldest messages together with their index entries; a leftover entry would point
    // to a dialog that no longer holds the message.
    while (dialog.messages.size() > kChatMaxKeptMessages)
        state.dialogOfMessage.remove(dialog.messages.takeFirst().id);
    // Raises the count of each member but the sender: in a group of three, one message adds one
    // for the two others. Dropping old messages above does not lower these counts.
    for (const QString &member : dialog.members)
        if (member != from)
            dialog.unread[member] += 1;
    return dialog.messages.last();
}

// Checks and records in one step, so call it once per send. The window slides: times that have
// reached its full age are forgotten first, then the rest are counted.
bool chatOverSendLimit(ChatState &state, const QString &userId)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<qint64> &times = state.sendTimes[userId];
    times.removeIf([now](qint64 at) { return now - at >= kChatSendWindowMs; });
    // A refused attempt is not recorded, so repeated tries do not prolong the wait.
    if (times.size() >= kChatSendLimit)
        return true;
    times.append(now);
    return false;
}

// Creates the dialog at the first call for a user and finds the same one afterwards, so it can be
// called freely. The welcome is dated a day back and leaves the user with one unread message.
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

} // namespace velmoro::demo::chat
