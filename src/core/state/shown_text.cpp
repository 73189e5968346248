/*
 * Shortens text for display and flattens line breaks to spaces, one for one. The limit includes
 * the ellipsis: with limit 5, the text is cut to 4.
 */
#include "core/state/shown_text.h"

#include "core/state/messenger_reply_text.h"

namespace velmoro::shown_text {

QString boundedText(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    return messenger_reply::cutToLength(text, limit - 1) + QStringLiteral("\u2026");
}

QString oneLine(const QString &text)
{
    QString line = boundedText(text, kMaxLine);
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

} // namespace velmoro::shown_text
