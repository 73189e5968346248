// The messenger's message routes: fetch, pages, reading, sending, invites,
// editing, deleting and pinning.

#include "demo_messenger_state.h"

#include <QDateTime>

#include <algorithm>

namespace velmoro::demo::chat {

// Answers the requests that read a player's dialogs and messages, open direct and official
// dialogs, and send, invite, edit, delete or pin. Reading works on the end of a dialog's message
// list or on the stretch before a named message. Both kinds of send run through chatPost, which
// stores the message, lets the route complete it and then announces it to the members. Edit and
// delete first pass chatOwnLiveMessage, while pinning needs membership alone. Changes are made in
// place in the shared ChatState, and the event follows once the message and dialog agree.
FakeReply chatFetch(ChatState &state, const QString &caller, const Json &body)
{
    // The result is not needed here. The call stands ahead of the loop over state.dialogs so that
    // a dialog it may add is listed in this same reply.
    chatOfficialDialog(state, caller);
    const qint64 dialogId = chatBodyInteger(body, "dialogId");
    // Clamped while still 64 bits wide, so a huge number cannot wrap when narrowed to int. Zero
    // and negative values become 1.
    const int limit = int(std::clamp<qint64>(chatBodyInteger(body, "messagesLimit"), 1, kChatMaxPage));
    Json messages = Json::array();
    bool hasMore = false;
    if (dialogId > 0) {
        const auto found = chatMemberDialog(state, dialogId, caller);
        if (const int *code = std::get_if<int>(&found))
            return chatError(*code);
        const ChatDialog &dialog = *std::get<ChatDialog *>(found);
        // Takes the newest messages: 50 stored with a limit of 20 gives indexes 30 to 49 and
        // hasMore true. With 15 stored the start would be -5, so it is held at 0 and hasMore is
        // false.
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
    // The page ends just before the named message, which the client already has. For index 30 and
    // a limit of 20 it holds 10 to 29 with more to come; for index 5 it holds 0 to 4 and hasMore
    // is false.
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
    // A missing entry counts as zero unread, so reading twice does no harm. Other members are not
    // told.
    dialog.unread.remove(caller);
    return FakeReply::json(chatDialogReply(state, dialog, caller));
}

FakeReply chatDirect(ChatState &state, const QString &caller, const Json &body)
{
    const QString other = chatBodyText(body, "userId2");
    if (other == caller || other == kChatOfficialId || !chatPerson(state, other))
        return chatError(chatDialogNotFound);
    // An existing dialog is reused whichever of the two opened it. The search comes before the
    // limit on dialogs, so people who already share one can still open it when the table is full.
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

namespace {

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
    // Tested after the search for a repeat, so a client that retries a send still gets its stored
    // message while over the limit.
    if (chatOverSendLimit(state, caller))
        return chatError(chatRateLimited);
    ChatMessage &message = chatAppend(state, dialog, caller, text, QDateTime::currentMSecsSinceEpoch());
    message.clientMessageId = clientId;
    // Runs after the append, because an invite needs the new message's id and time, and before the
    // announcement, so members receive the completed message.
    if (fill)
        fill(message);
    // The copy is taken once the message is complete, so the event and the reply no longer depend
    // on its place in the dialog's list.
    const ChatMessage stored = message;
    chatAnnounce(state, dialog, stored);
    return FakeReply::json(chatMessageReply(state, dialog, stored, caller));
}

} // namespace

FakeReply chatSend(ChatState &state, const QString &caller, const Json &body)
{
    const QString text = chatBodyText(body, "text");
    if (const auto problem = chatTextProblem(text))
        return chatError(*problem);
    return chatPost(state, caller, body, text, {});
}

namespace {

QString chatGameTitle(const QString &gameId)
{
    static const QHash<QString, QString> titles{{QStringLiteral("lumen-isles"), QStringLiteral("Lumen Isles")},
                                                {QStringLiteral("forge-keep"), QStringLiteral("Forge Keep")},
                                                {QStringLiteral("starlight-race"), QStringLiteral("Starlight Race")}};
    // An unknown game is shown under its own id.
    return titles.value(gameId, gameId);
}

} // namespace

FakeReply chatInvite(ChatState &state, const QString &caller, const Json &body)
{
    const QString gameId = chatBodyText(body, "gameId");
    const QString serverId = chatBodyText(body, "serverId");
    if (gameId.isEmpty() || gameId.size() > 64 || serverId.isEmpty() || serverId.size() > kChatMaxIdLength)
        return FakeReply::json(Json{{"type", "error_message"}, {"message", "This game server cannot be joined."}});
    const QString login = chatLogin(state, caller);
    const qint64 instance = chatBodyInteger(body, "instance");
    const QString requestId = chatBodyText(body, "requestId").left(kChatMaxIdLength);
    // The lambda may capture locals by reference because chatPost calls it before returning. On a
    // repeated send it does not run, so the first invite comes back with its first expiry time.
    // That time counts from the message's own timestamp.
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

namespace {

// The caller's own message named by "messageId", while it is not deleted.
std::variant<std::pair<ChatDialog *, ChatMessage *>, int> chatOwnLiveMessage(ChatState &state, const QString &caller,
                                                                             const Json &body)
{
    auto found = chatMemberMessage(state, chatBodyText(body, "messageId"), caller);
    if (std::holds_alternative<int>(found))
        return found;
    const ChatMessage *message = std::get<0>(found).second;
    // Authorship is tested before deletion, so someone else's deleted message is reported as not
    // one's own.
    if (message->fromUserId != caller)
        return int(chatNotOwnMessage);
    if (message->deleted)
        return int(chatAlreadyDeleted);
    return found;
}

} // namespace

FakeReply chatEdit(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatOwnLiveMessage(state, caller, body);
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    auto [dialog, message] = std::get<0>(found);
    // An invite's text belongs to its game data and cannot be changed apart from it.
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
    const auto found = chatOwnLiveMessage(state, caller, body);
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    auto [dialog, message] = std::get<0>(found);
    // The message stays in the list as an emptied marker, so chatPage can still find its id as the
    // point to read back from. The pin is dropped in both places that record it, or the dialog
    // would go on naming a deleted message.
    message->deleted = true;
    message->pinned = false;
    message->text.clear();
    if (dialog->pinnedMessageId == message->id)
        dialog->pinnedMessageId.clear();
    chatSendToMembers(state, *dialog, "message/deleted", message);
    return FakeReply::json(chatMessageReply(state, *dialog, *message, caller));
}

FakeReply chatPin(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatMemberMessage(state, chatBodyText(body, "messageId"), caller);
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    auto [dialog, message] = std::get<0>(found);
    if (message->deleted)
        return chatError(chatAlreadyDeleted);
    const auto flag = body.find("pinned");
    // A missing flag or one that is not a boolean counts as false, and so unpins.
    const bool pinned = flag != body.end() && flag->is_boolean() && flag->get<bool>();
    if (pinned) {
        // At most one message stays pinned. The sweep clears the chosen message too, so its own
        // flag has to be set afterwards.
        for (ChatMessage &other : dialog->messages)
            other.pinned = false;
        dialog->pinnedMessageId = message->id;
    } else if (dialog->pinnedMessageId == message->id) {
        // Unpinning a message that is not the dialog's pinned one leaves the current pin in place.
        dialog->pinnedMessageId.clear();
    }
    message->pinned = pinned;
    chatSendToMembers(state, *dialog, pinned ? "message/pinned" : "message/unpinned", message);
    return FakeReply::json(chatMessageReply(state, *dialog, *message, caller));
}

} // namespace velmoro::demo::chat
