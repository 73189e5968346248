#pragma once
// The reply format of the messenger. The service knows no replies: a reply is
// a text message whose first line names the quoted author and a shortened
// quote, "↩ @<author>: <quote>", then a line feed and the answer. Lengths are
// UTF-16 code units, and no cut ever ends between the halves of a surrogate
// pair (it keeps one unit less instead), so a cut text is still valid text.
//
//   const QString text = messenger_reply::composeReplyText(input, author, replyTo);
//   const auto parts = messenger_reply::parseMessageText(message.text());

#include "core/models/messenger_message.h"

#include <QString>

#include <optional>

namespace velmoro::messenger_reply {

// Longest whole text the service takes, and the longest quote and author in a
// header: a header is then at most 180 units, so an answer keeps at least 320.
inline constexpr int kMaxTextLength = 500;
inline constexpr int kMaxQuoteLength = 110;
inline constexpr int kMaxAuthorLength = 64;

struct MessageTextParts {
    QString body;
    // Both set, or both none.
    std::optional<QString> author;
    std::optional<QString> quote;
};

// The trimmed input alone, or with a reply target the header and as much of
// the trimmed input as fits in 500 code units. A longer author is cut to 63
// units and "…", so a non-blank input is never sent as a bare header.
QString composeReplyText(const QString &text, const std::optional<QString> &replyAuthor,
                         const std::optional<MessengerMessage> &replyTo);

// The parts of a stored message text; a text without a header is all body.
MessageTextParts parseMessageText(const QString &text);

} // namespace velmoro::messenger_reply
