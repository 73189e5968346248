/*
 * Writes a reply as one text and splits such a text back into answer, author and quote. Both
 * directions share one marker, so a header written here is found again when it is read. Composing
 * parses the quoted message first, so a reply to a reply quotes only the answer in it and headers
 * never nest.
 */
#include "core/state/messenger/messenger_reply_text.h"

#include "core/utils/shown_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmoro::messenger_reply {

namespace {

const QString kReplyMarker = QStringLiteral("\u21A9 @");

} // namespace

QString composeReplyText(const QString &text, const std::optional<QString> &replyAuthor,
                         const std::optional<MessengerMessage> &replyTo)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !replyTo)
        return trimmed;

    static const QRegularExpression authorBreaks(QStringLiteral("[:\\r\\n]+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString author = replyAuthor.value_or(replyTo->fromLogin().value_or(QStringLiteral("Velmoro")));
    // The parser ends the author at the first colon and space, and the header at the first line
    // feed, so neither may stay in the name.
    author = author.replace(authorBreaks, QStringLiteral(" ")).trimmed();
    // A name as long as the whole message would leave the answer no room.
    if (author.size() > kMaxAuthorLength)
        author = shown_text::cutToLength(author, kMaxAuthorLength - 1) + QStringLiteral("\u2026");

    QString quote = parseMessageText(replyTo->text()).body;
    quote = quote.replace(blanks, QStringLiteral(" ")).trimmed();
    if (quote.size() > kMaxQuoteLength)
        quote = shown_text::cutToLength(quote, kMaxQuoteLength - 3) + QStringLiteral("\u2026");

    const QString header = kReplyMarker + author + QStringLiteral(": ") + quote + QLatin1Char('\n');
    // A header of 20 units leaves room for 480, so an input of 600 loses its end while the header
    // stays whole.
    const int room = std::clamp(kMaxTextLength - int(header.size()), 0, int(trimmed.size()));
    return header + shown_text::cutToLength(trimmed, room);
}

MessageTextParts parseMessageText(const QString &text)
{
    const MessageTextParts plain{text, std::nullopt, std::nullopt};
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    if (lineEnd <= 0 || !text.startsWith(kReplyMarker))
        return plain;
    const QString header = text.mid(kReplyMarker.size(), lineEnd - kReplyMarker.size());
    const qsizetype separator = header.indexOf(QStringLiteral(": "));
    // Without an author before the separator the line is no header, and the whole text stays the
    // body.
    if (separator <= 0)
        return plain;
    return MessageTextParts{text.mid(lineEnd + 1), header.left(separator).trimmed(),
                            header.mid(separator + 2).trimmed()};
}

} // namespace velmoro::messenger_reply
