// The messenger's group routes: creating and changing groups, their members,
// administrators and picture.

#include "demo_messenger_state.h"

#include <QDateTime>

#include <algorithm>

namespace velmoro::demo::chat {

namespace {

// Answers the requests that create a group, change its text, members and administrators, and store
// or serve its picture. Routes on an existing group find it through chatManagedGroup, check the
// input, write to the ChatDialog held in ChatState, send the members an event and answer with the
// caller's view of the dialog. Checks come before writes, so a refused request leaves the group as
// it was. The upload route must first read a multipart form and settle the caller itself; its
// picture is later served by dialog id and revision.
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

} // namespace

FakeReply chatCreateGroup(ChatState &state, const QString &caller, const Json &body)
{
    const QString title = chatBodyText(body, "title");
    if (const auto problem = chatGroupTextProblem(title, {}))
        return chatError(*problem);
    QStringList ids = chatBodyIds(body, "memberIds");
    // The caller is taken out here and put back at the head of the member list below. A request
    // naming just the caller thus becomes empty and is refused, and naming oneself beside others
    // gives no second entry.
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
    // Both texts are checked before either is stored, so a good title is not saved next to a
    // refused description. An empty description passes and clears the old one.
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
    // People already in the group do not count towards the limit twice: with 8 members and 3
    // requested, one of them present, the size tested is 10. If all are present, the request still
    // succeeds.
    QStringList added;
    for (const QString &id : ids)
        if (!dialog.members.contains(id))
            added.append(id);
    if (dialog.members.size() + added.size() > kChatMaxGroupMembers)
        return chatError(chatMemberLimit);
    // The old list is copied before it grows, because the loop needs it to tell people apart: an
    // earlier member gets dialog/updated, a newcomer dialog/created.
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
    // This pass just collects, so an owner or administrator found late in the list can refuse the
    // whole request with nobody removed yet. Ids outside the group are skipped. An administrator
    // who is not the owner cannot remove himself this way either.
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
    // Two members must be left: from 5, removing 3 passes and removing 4 is refused.
    if (dialog.members.size() - removed.size() < 2)
        return chatError(chatTwoMembersStay);
    for (const QString &id : removed) {
        dialog.members.removeAll(id);
        // A leftover administrator entry would still stand if the person were added again, since
        // chatAddMembers does not touch that list.
        dialog.admins.removeAll(id);
        dialog.unread.remove(id);
        // Sent directly and with the id alone, because the event after the loop reaches just the
        // members who remain.
        chatSendToUser(state, id, Json{{"type", "dialog/removed"}, {"dialogId", dialog.id}});
    }
    chatSendToMembers(state, dialog, "dialog/updated", nullptr);
    return FakeReply::json(chatDialogReply(state, dialog, caller));
}

FakeReply chatUpdateAdmins(ChatState &state, const QString &caller, const Json &body)
{
    const auto found = chatManagedGroup(state, caller, chatBodyInteger(body, "dialogId"));
    if (const int *code = std::get_if<int>(&found))
        return chatError(*code);
    ChatDialog &dialog = *std::get<ChatDialog *>(found);
    if (dialog.createdBy != caller)
        return chatError(chatNoPermission);
    QStringList admins;
    // The request gives the complete new list, so an administrator left out loses the role and an
    // empty list leaves none. The owner and people outside the group are dropped without an error.
    for (const QString &id : chatBodyIds(body, "adminIds"))
        if (id != dialog.createdBy && dialog.members.contains(id))
            admins.append(id);
    dialog.admins = admins;
    chatSendToMembers(state, dialog, "dialog/updated", nullptr);
    return FakeReply::json(chatDialogReply(state, dialog, caller));
}

namespace {

// The parts of a multipart form by name (at most a few; the content without its closing line break).
QHash<QByteArray, QByteArray> chatFormParts(const FakeRequest &request)
{
    QHash<QByteArray, QByteArray> parts;
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return parts;
    // Delimiter lines in the body carry two more hyphens than the header's value: boundary=abc is
    // searched for as --abc. The 9 skips the word and its equals sign.
    const QByteArray delimiter = "--" + type.mid(at + 9).trimmed();
    qsizetype start = request.body.indexOf(delimiter);
    while (start >= 0 && parts.size() < 8) {
        start += delimiter.size();
        if (request.body.mid(start, 2) == "--")
            break;
        const qsizetype headEnd = request.body.indexOf("\r\n\r\n", start);
        const qsizetype next = request.body.indexOf(QByteArray("\r\n" + delimiter), start);
        // The blank line ending the part's head and the next delimiter must both exist, in that
        // order. A part cut short ends the walk, and the parts read so far are returned.
        if (headEnd < 0 || next < 0 || headEnd > next)
            break;
        const QByteArray head = request.body.mid(start, headEnd - start);
        const qsizetype nameAt = head.indexOf("name=\"");
        const qsizetype nameEnd = nameAt < 0 ? -1 : head.indexOf('"', nameAt + 6);
        if (nameEnd > nameAt)
            parts.insert(head.mid(nameAt + 6, nameEnd - nameAt - 6), request.body.mid(headEnd + 4, next - headEnd - 4));
        // Steps over the line break but stops at the delimiter, which the top of the loop then
        // skips.
        start = next + 2;
    }
    return parts;
}

// Judges by the leading bytes, not by the type the upload claims. An empty result means no known
// format matched, and chatUploadAvatar refuses on it.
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

} // namespace

FakeReply chatUploadAvatar(ChatState &state, const FakeRequest &request)
{
    // A coarse limit before parsing: the picture's maximum plus room for the other fields and
    // delimiters. The picture alone is measured again below.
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
    // chatMedia serves a picture under its exact revision, so going from 3 to 4 makes dialog-12-3
    // answer 404 and dialog-12-4 deliver the new bytes.
    dialog.avatarRevision += 1;
    chatSendToMembers(state, dialog, "dialog/updated", nullptr);
    return FakeReply::json(chatDialogReply(state, dialog, *caller));
}

FakeReply chatMedia(const ChatState &state, const FakeRequest &request)
{
    // The prefix is cut by length without being compared, so the path must already begin with it.
    // sizeof counts the closing zero byte, hence the minus one: 24 characters go, and a path
    // ending in dialog-12-3 leaves the fields 12 and 3.
    const QList<QByteArray> fields = request.path.mid(int(sizeof("/messenger/media/dialog-")) - 1).split('-');
    const auto it = state.dialogs.find(fields.value(0).toLongLong());
    // The order matters: the field count and the lookup are tested before fields[1] and the
    // iterator are used.
    if (fields.size() != 2 || it == state.dialogs.end() || it->avatar.isEmpty()
        || fields[1].toInt() != it->avatarRevision)
        return FakeReply::json(chatRefusal(chatDialogNotFound), 404);
    return FakeReply::text(it->avatar, 200, it->avatarType);
}

} // namespace velmoro::demo::chat
