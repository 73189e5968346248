#pragma once
// Readers of the messenger service's dialogs, messages, members and game
// invites, for REST replies and WebSocket frames alike. The service's keys
// vary between endpoints and versions, so every field accepts each known key.
//
// Key chains: the first key of a chain whose value is present (not missing,
// not null) decides; when its value fails the field's rule the field falls
// back to its default, the next key is not looked at.
//
// No reader fails on content: a value that cannot be read is absent, an item
// that lacks what a value cannot do without is skipped. The readers walk at
// most a few fixed levels and never dump a container, so a hostile value (deep,
// huge, wrong types) costs no more than its size; frames are parsed with the
// bounded parser (parseSocketFrame). Relative image addresses resolve against
// `base`, the client's REST base address.
//
// Typical use:
//   const auto dialog = messenger_json::dialogFromJson(lenient::present(reply, "dialog"), api.baseUri());
//   const auto frame = messenger_json::parseSocketFrame(text);
//   if (frame) { auto message = messenger_json::messageFromSocketPayload(*frame, api.baseUri()); ... }

#include "core/models/messenger_dialog.h"
#include "core/models/messenger_game_invite.h"
#include "core/models/messenger_member.h"
#include "core/models/messenger_message.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace velmoro::messenger_json {

using Json = nlohmann::ordered_json;

// Bytes of one WebSocket message we take and parse at most; the socket refuses
// a longer one before it is buffered. The largest real event is a message
// with its dialog. Worst case, every code unit escaped as \uXXXX (6 bytes) and
// addresses of 2 KiB: the message (500-unit text, 128-unit ids, login, avatar,
// an invite's ids, title and pictures) is under 16 KiB; the dialog (title,
// description, last message, a pinned message, pictures) under 32 KiB; each
// member (128-unit id, login, two pictures) under 5 KiB. 1 MiB holds that with
// some 190 such members; what the UI thread decodes and parses of one frame
// stays that small.
inline constexpr qint64 kMaxSocketFrameBytes = 1024LL * 1024;

// ---- value rules (a null pointer is a missing value) -------------------------
// A JSON object, else nullptr.
const Json *objectRule(const Json *value);
// Trimmed text form (numbers and booleans included, containers never); empty or the word null in any case is absent.
std::optional<QString> textRule(const Json *value);
// An integer, a real rounded to the nearest (halves away from zero), or a text holding an integer.
std::optional<qint64> integerRule(const Json *value);
// A boolean, or the lower-cased (untrimmed) text form: true/1/yes or false/0/no.
std::optional<bool> flagRule(const Json *value);
// An integer above 0 as milliseconds since 1970, in local time.
std::optional<QDateTime> timeRule(const Json *value);
// The values of an object or the items of a list, in order; nothing for anything else.
std::vector<const Json *> collectionRule(const Json *value);
// A text that parses as an address: http(s) in any case as the parsed text, no scheme resolved against `base`,
// any other scheme (and an object, a list, an unparsable text) absent.
std::optional<QString> addressRule(const Json *value, const QUrl &base);
// An object: the address of "originalUrl" / "original" / "url", else of "thumbnailUrl" / "thumbnail" /
// "previewUrl"; any other value: its own address.
std::optional<QString> imageRule(const Json *value, const QUrl &base);

// ---- model readers ------------------------------------------------------------
// A dialog needs an object with an id above 0.
std::optional<MessengerDialog> dialogFromJson(const Json *value, const QUrl &base);
// A message needs an object with an id and a dialog id (any integer, 0 and below included: callers
// that match it against an open dialog check it); without a time it is dated now.
std::optional<MessengerMessage> messageFromJson(const Json *value, const QUrl &base);
// The invite of a "game_invite" message: `payload` is the message's "payload" value, `message` the message object
// (its "expiresAt" stands in for the payload's).
std::optional<MessengerGameInvite> gameInviteFromJson(const Json *payload, const Json &message, const QUrl &base);
// Members in input order; items without a user id are skipped.
QList<MessengerMember> membersFromJson(const Json *members, const QStringList &adminIds,
                                       const std::optional<QString> &createdBy, const QUrl &base);
// Every item that reads as a dialog, in input order (the controller sorts them).
QList<MessengerDialog> dialogsFromJson(const Json *value, const QUrl &base);
// Every item that reads as a message, oldest first (equal dates keep input order).
QList<MessengerMessage> messagesFromJson(const Json *value, const QUrl &base);

// ---- socket frames and replies --------------------------------------------------
// A text frame as a JSON object (bounded parse); none for anything else.
std::optional<Json> parseSocketFrame(const QString &frame);
// The frame's "dialog".
std::optional<MessengerDialog> dialogFromSocketPayload(const Json &frame, const QUrl &base);
// The frame's "message"; when that gives nothing, the frame itself read as a message.
std::optional<MessengerMessage> messageFromSocketPayload(const Json &frame, const QUrl &base);
// The reply's "dialog"; throws MessengerApiException(missingText) when it gives nothing.
MessengerDialog requireDialog(const Json &reply, const QUrl &base,
                              const QString &missingText = QStringLiteral("Dialog was not returned."));

} // namespace velmoro::messenger_json
