/*
 * Turns loosely typed JSON from the messenger service into dialogs, messages, members and invites.
 * The value rules wrap the lenient helpers and take a null pointer as a missing value, so a model
 * reader can pass a lookup straight into a rule and pick the fallback afterwards. Each model
 * reader first checks what it cannot do without, then fills a Fields struct and builds the model
 * from it. A dialog reuses the member and message readers for its nested parts. The list and
 * socket readers feed their items to the same dialog and message readers, and requireDialog turns
 * an absent dialog into an exception.
 */
#include "core/backend/messenger_json_readers.h"

#include "core/backend/messenger_api_exception.h"
#include "core/utils/json_parse.h"
#include "core/utils/lenient_json.h"

#include <algorithm>

namespace velmoro::messenger_json {

namespace {

using lenient::firstPresent;
using lenient::present;

// A key of an object that may itself be missing.
const Json *messengerFieldOf(const Json *object, const char *key)
{
    // Passing a null object through lets callers look into an optional sender or member without
    // testing it first.
    return object ? present(*object, key) : nullptr;
}

bool messengerIsTrue(const Json *value)
{
    // A missing or unreadable flag counts as false.
    return flagRule(value).value_or(false);
}

// A flag that falls back to its time stamp: "edited" / "editedAt" and the like.
bool messengerFlagOrStamp(const Json &object, const char *flagKey, const char *stampKey)
{
    // A readable flag wins even when it is false: "edited": false with an "editedAt" of 5000 gives
    // false. The stamp decides only when the flag is missing or unreadable.
    if (const auto flag = flagRule(present(object, flagKey)))
        return *flag;
    // The stamp is read as a number, not as a date, so a stamp of 0 means the event did not
    // happen, and so does a text that holds no integer.
    return integerRule(present(object, stampKey)).value_or(0) > 0;
}

bool messengerTextEquals(const std::optional<QString> &text, QLatin1String word)
{
    // An absent text equals no word.
    return text && text->compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

const Json *objectRule(const Json *value)
{
    return lenient::readObject(value);
}

std::optional<QString> textRule(const Json *value)
{
    return lenient::readTextRejectingNullWord(value, Qt::CaseInsensitive);
}

std::optional<qint64> integerRule(const Json *value)
{
    return lenient::readWholeNumberOrRounded(value);
}

std::optional<bool> flagRule(const Json *value)
{
    return lenient::readFlagUntrimmed(value);
}

std::optional<QDateTime> timeRule(const Json *value)
{
    return lenient::readLocalDateTimeFromMillis(value);
}

std::vector<const Json *> collectionRule(const Json *value)
{
    return lenient::collectionValues(value);
}

std::optional<QString> addressRule(const Json *value, const QUrl &base)
{
    if (!value || value->is_object() || value->is_array())
        return std::nullopt;
    // textRule drops blank texts and the word null, which would otherwise be resolved against the
    // base as relative paths.
    const auto text = textRule(value);
    if (!text)
        return std::nullopt;
    // Written as parsed (no path normalising); a reference that stays relative is no address.
    const auto address = lenient::readWebAddress(*text, base);
    if (!address || address->url.isRelative())
        return std::nullopt;
    // The fully encoded form is plain ASCII, with a space written as %20, so the text can be
    // parsed as a URL again without loss.
    return address->url.toString(QUrl::FullyEncoded);
}

std::optional<QString> imageRule(const Json *value, const QUrl &base)
{
    if (value && value->is_object()) {
        // The thumbnail keys are tried when this group yields no address, not just when its keys
        // are missing. Within the group the first present key still decides: an "originalUrl" with
        // an ftp scheme next to a good "url" and a good "thumbnail" gives the thumbnail.
        if (auto original = addressRule(firstPresent(*value, {"originalUrl", "original", "url"}), base))
            return original;
        return addressRule(firstPresent(*value, {"thumbnailUrl", "thumbnail", "previewUrl"}), base);
    }
    return addressRule(value, base);
}

QList<MessengerMember> membersFromJson(const Json *members, const QStringList &adminIds,
                                       const std::optional<QString> &createdBy, const QUrl &base)
{
    QList<MessengerMember> result;
    // Members may come as a list or as an object. For an object just the values are read, so the
    // id must be inside each item and is not taken from its key.
    for (const Json *item : collectionRule(members)) {
        const Json *object = objectRule(item);
        if (!object)
            continue;
        const auto userId = textRule(firstPresent(*object, {"userId", "id"}));
        if (!userId)
            continue;
        // Both ids went through textRule, so a creator sent as the number 7 matches a member whose
        // id is the text "7". The comparison is case-sensitive.
        const bool creator = createdBy && *createdBy == *userId;
        MessengerMember::Fields fields;
        fields.userId = *userId;
        // The login comes before the real name here, while dialogTitle prefers the real name. A
        // login that is present but unreadable leads to the user id, not to the real name.
        fields.name = textRule(firstPresent(*object, {"login", "realName"})).value_or(*userId);
        fields.avatarUrl = imageRule(present(*object, "avatar"), base);
        fields.isOwner = messengerIsTrue(present(*object, "isOwner")) || creator;
        // An owner flag alone makes no administrator; being the creator does.
        fields.isAdmin = messengerIsTrue(present(*object, "isAdmin")) || creator || adminIds.contains(*userId);
        result.append(MessengerMember(std::move(fields)));
    }
    return result;
}

std::optional<MessengerGameInvite> gameInviteFromJson(const Json *payload, const Json &message, const QUrl &base)
{
    const Json *object = objectRule(payload);
    if (!object)
        return std::nullopt;
    const Json &p = *object;
    // A missing or unreadable version counts as 1. Any other version is refused, because its
    // fields might mean something else.
    if (integerRule(present(p, "schemaVersion")).value_or(1) != 1)
        return std::nullopt;
    const auto inviteId = textRule(present(p, "inviteId"));
    const auto gameId = textRule(present(p, "gameId"));
    const auto gameTitle = textRule(firstPresent(p, {"gameTitle", "gameName"}));
    // The message's own expiry steps in both when the payload has none and when its value does not
    // read as a time, such as 0. An invite without either is refused below.
    auto expiresAt = timeRule(present(p, "expiresAt"));
    if (!expiresAt)
        expiresAt = timeRule(present(message, "expiresAt"));
    // Lengths in UTF-16 units after trimming, as the service counts them. The game id is checked, not kept.
    if (!inviteId || inviteId->size() > 128 || !gameId || gameId->size() > 64 || !gameTitle || gameTitle->size() > 160
        || !expiresAt)
        return std::nullopt;
    MessengerGameInvite::Fields fields;
    fields.inviteId = *inviteId;
    fields.gameTitle = *gameTitle;
    fields.gameIconUrl = addressRule(firstPresent(p, {"gameIconUrl", "gameIconThumbnailUrl"}), base);
    fields.inviterLogin = textRule(present(p, "inviterLogin"));
    fields.expiresAt = *expiresAt;
    return MessengerGameInvite(std::move(fields));
}

std::optional<MessengerMessage> messageFromJson(const Json *value, const QUrl &base)
{
    const Json *object = objectRule(value);
    if (!object)
        return std::nullopt;
    const Json &m = *object;
    const auto id = textRule(firstPresent(m, {"id", "messageId"}));
    // Unlike the message id, which is kept as text, the dialog id must read as an integer; without
    // one the message cannot be assigned to a dialog and is dropped.
    const auto dialogId = integerRule(present(m, "dialogId"));
    if (!id || !dialogId)
        return std::nullopt;
    // This stays null when the sender is missing or is not an object; the lookups through
    // messengerFieldOf below then find nothing.
    const Json *sender = objectRule(firstPresent(m, {"fromUser", "sender", "user"}));

    std::optional<MessengerGameInvite> invite;
    const auto kind = textRule(firstPresent(m, {"messageType", "kind"}));
    // The kind is compared in lower case. When the payload is refused, the message survives as an
    // ordinary text message, since its kind is set from the invite further down.
    if (kind && kind->toLower() == QLatin1String("game_invite"))
        invite = gameInviteFromJson(present(m, "payload"), m, base);

    MessengerMessage::Fields fields;
    fields.id = *id;
    fields.dialogId = *dialogId;
    // The sender's id is used when the message's own id is missing and also when it is unreadable.
    auto userId = textRule(firstPresent(m, {"fromUserId", "userId"}));
    if (!userId)
        userId = textRule(messengerFieldOf(sender, "userId"));
    fields.userId = userId.value_or(QString());
    fields.text = textRule(present(m, "text")).value_or(QString());
    // Because an undated message gets the current time, it sorts after messages with past dates,
    // and reading the same JSON again gives it a new date.
    fields.date = timeRule(firstPresent(m, {"mills", "createdAt", "date"})).value_or(QDateTime::currentDateTime());
    fields.clientMessageId = textRule(present(m, "clientMessageId"));
    // Here presence alone decides: a "fromLogin" that holds an object leaves the login empty even
    // if the sender has one. The user id above and the avatar below do fall back when their first
    // value is unreadable.
    const Json *login = present(m, "fromLogin");
    fields.fromLogin = textRule(login ? login : messengerFieldOf(sender, "login"));
    fields.fromAvatarUrl = addressRule(present(m, "fromAvatarUrl"), base);
    if (!fields.fromAvatarUrl)
        fields.fromAvatarUrl = imageRule(messengerFieldOf(sender, "avatar"), base);
    fields.edited = messengerFlagOrStamp(m, "edited", "editedAt");
    fields.deleted = messengerFlagOrStamp(m, "deleted", "deletedAt");
    fields.pinned = messengerFlagOrStamp(m, "pinned", "pinnedAt");
    // Deriving the kind from the invite keeps the two in step: a message of kind gameInvite has an
    // invite, whatever kind the JSON names. This must run before the invite is moved from on the
    // next line.
    fields.kind = invite ? MessengerMessageKind::gameInvite : MessengerMessageKind::text;
    fields.gameInvite = std::move(invite);
    return MessengerMessage(std::move(fields));
}

namespace {

QStringList dialogAdminIds(const Json &d)
{
    QStringList adminIds;
    for (const Json *item : collectionRule(present(d, "adminIds"))) {
        if (auto adminId = textRule(item))
            adminIds.append(*adminId);
    }
    return adminIds;
}

// The message the dialog carries: its last one, else its pinned one.
std::optional<MessengerMessage> dialogEmbeddedMessage(const Json &d, const QUrl &base)
{
    // A "lastMessage" holding plain text is present, so it decides: messageFromJson then yields
    // nothing and the pinned message is not tried. dialogLastMessage reads that plain text itself.
    const Json *embeddedValue = firstPresent(d, {"lastMessage", "message"});
    if (!embeddedValue)
        embeddedValue = present(d, "pinnedMessage");
    return messageFromJson(embeddedValue, base);
}

// The other side of a private dialog, as "member" or one of the companion keys.
const Json *dialogMember(const Json &d)
{
    // The first present key is final even if its value is no object; a "userInfo" holding text
    // hides a usable "companion".
    const Json *companion = objectRule(firstPresent(d, {"userInfo", "companion", "companionInfo", "user"}));
    const Json *member = objectRule(present(d, "member"));
    return member ? member : companion;
}

bool dialogIsOfficial(const Json &d, const std::optional<QString> &type, const Json *member)
{
    // Any one of three signs is enough: the dialog's flag, its type, or the flag of the other side
    // checked below. A false flag on the dialog does not overrule the other two.
    const bool official =
        messengerIsTrue(present(d, "official")) || messengerTextEquals(type, QLatin1String("official"));
    return official || messengerIsTrue(messengerFieldOf(member, "official"));
}

QString dialogTitle(const Json &d, const Json *member, qint64 id)
{
    auto title = textRule(firstPresent(d, {"title", "name", "dialogTitle"}));
    if (!title)
        title = textRule(messengerFieldOf(member, "realName"));
    if (!title)
        title = textRule(messengerFieldOf(member, "login"));
    // A dialog with id 42 and no usable name is shown as "Dialog #42", so the title is not left
    // blank.
    return title.value_or(QStringLiteral("Dialog #%1").arg(id));
}

QString dialogLastMessage(const Json &d, const std::optional<MessengerMessage> &embedded)
{
    std::optional<QString> lastMessage;
    const Json *lastValue = present(d, "lastMessage");
    // An object here is a whole message and is reached through the embedded one below; only a
    // plain value can be the preview itself.
    if (lastValue && !lastValue->is_object() && !lastValue->is_array())
        lastMessage = textRule(lastValue);
    if (!lastMessage)
        lastMessage = textRule(firstPresent(d, {"lastMessageText", "text"}));
    // With no last message in the dialog the embedded one may be the pinned message, whose text
    // then serves as the preview.
    if (!lastMessage && embedded)
        lastMessage = embedded->text();
    return lastMessage.value_or(QString());
}

// A negative count would hide other dialogs' unread messages in the total.
int dialogUnreadCount(const Json &d)
{
    // Clamping happens on 64 bits before the cast narrows the value, so a huge count ends at
    // kMaxUnreadCount and -3 becomes 0.
    return int(std::clamp<qint64>(integerRule(firstPresent(d, {"unread", "unreadCount", "newMessages"})).value_or(0), 0,
                                  MessengerDialog::kMaxUnreadCount));
}

bool dialogIsGroup(const Json &d, const std::optional<QString> &type)
{
    // A readable "isGroup" of false overrules a type of "group".
    if (const auto flag = flagRule(present(d, "isGroup")))
        return *flag;
    return messengerTextEquals(type, QLatin1String("group"));
}

} // namespace

std::optional<MessengerDialog> dialogFromJson(const Json *value, const QUrl &base)
{
    const Json *object = objectRule(value);
    if (!object)
        return std::nullopt;
    const Json &d = *object;
    const auto id = integerRule(firstPresent(d, {"id", "dialogId"}));
    if (!id || *id <= 0)
        return std::nullopt;

    // The admin ids and the creator are needed to build the members, so they are read first; the
    // list is moved into the fields only after that.
    QStringList adminIds = dialogAdminIds(d);
    const auto createdBy = textRule(present(d, "createdBy"));
    QList<MessengerMember> members = membersFromJson(present(d, "members"), adminIds, createdBy, base);
    const auto embedded = dialogEmbeddedMessage(d, base);
    const Json *member = dialogMember(d);
    const auto type = textRule(present(d, "type"));
    const bool official = dialogIsOfficial(d, type, member);

    MessengerDialog::Fields fields;
    fields.id = *id;
    fields.title = dialogTitle(d, member, *id);
    fields.avatarUrl = imageRule(firstPresent(d, {"avatar", "avatarUrl"}), base);
    // The other side's picture stands in when the dialog has none, or has one that gives no
    // address.
    if (!fields.avatarUrl)
        fields.avatarUrl = imageRule(messengerFieldOf(member, "avatar"), base);
    fields.description = textRule(present(d, "description")).value_or(QString());
    fields.lastMessage = dialogLastMessage(d, embedded);
    fields.lastMessageAt = timeRule(firstPresent(d, {"lastMessageTime", "lastMessageMills", "lastMessageAt"}));
    // The embedded message's date may itself be the current time if that message carried none.
    if (!fields.lastMessageAt && embedded)
        fields.lastMessageAt = embedded->date();
    fields.unreadCount = dialogUnreadCount(d);
    fields.isGroup = dialogIsGroup(d, type);

    const Json *companionId = firstPresent(d, {"userId2", "companionUserId"});
    // The member's id is looked up only when both companion keys are missing; an unreadable
    // companion id is not replaced.
    if (!companionId)
        companionId = messengerFieldOf(member, "userId");
    fields.companionUserId = textRule(companionId);
    fields.pinnedMessage = messageFromJson(present(d, "pinnedMessage"), base);
    // The service's count wins, as the member list may be partial. The fallback counts the members
    // that could be read, and it has to be taken before the list is moved from on the next line.
    fields.memberCount = lenient::toInt(integerRule(present(d, "memberCount"))).value_or(int(members.size()));
    fields.members = std::move(members);
    fields.createdBy = createdBy;
    fields.adminIds = std::move(adminIds);
    fields.canManage = messengerIsTrue(present(d, "canManage"));
    // An official dialog is shown as verified too, but a verified one is not thereby official.
    fields.verified = messengerIsTrue(present(d, "verified")) || official;
    fields.official = official;
    return MessengerDialog(std::move(fields));
}

QList<MessengerDialog> dialogsFromJson(const Json *value, const QUrl &base)
{
    QList<MessengerDialog> dialogs;
    for (const Json *item : collectionRule(value)) {
        if (auto dialog = dialogFromJson(item, base))
            dialogs.append(std::move(*dialog));
    }
    return dialogs;
}

QList<MessengerMessage> messagesFromJson(const Json *value, const QUrl &base)
{
    QList<MessengerMessage> messages;
    for (const Json *item : collectionRule(value)) {
        if (auto message = messageFromJson(item, base))
            messages.append(std::move(*message));
    }
    std::stable_sort(messages.begin(), messages.end(),
                     [](const MessengerMessage &a, const MessengerMessage &b) { return a.date() < b.date(); });
    return messages;
}

std::optional<Json> parseSocketFrame(const QString &frame)
{
    // The limit applies to the UTF-8 bytes, not to the length of the QString, which counts UTF-16
    // units.
    auto parsed = json_parse::parse(frame.toUtf8(), kMaxSocketFrameBytes);
    if (!parsed.ok() || !parsed.value.is_object())
        return std::nullopt;
    // The value is a member of a local, so without the move the whole tree would be copied.
    return std::move(parsed.value);
}

std::optional<MessengerDialog> dialogFromSocketPayload(const Json &frame, const QUrl &base)
{
    return dialogFromJson(present(frame, "dialog"), base);
}

std::optional<MessengerMessage> messageFromSocketPayload(const Json &frame, const QUrl &base)
{
    // The fallback covers flat frames whose "message" is missing, is plain text, or lacks an id or
    // dialog id. The frame must then carry both ids itself.
    if (auto message = messageFromJson(present(frame, "message"), base))
        return message;
    return messageFromJson(&frame, base);
}

MessengerDialog requireDialog(const Json &reply, const QUrl &base, const QString &missingText)
{
    auto dialog = dialogFromJson(present(reply, "dialog"), base);
    if (!dialog)
        throw MessengerApiException(missingText);
    return std::move(*dialog);
}

} // namespace velmoro::messenger_json
