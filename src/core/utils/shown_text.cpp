/*
 * Cuts texts by UTF-16 code units: oneLine bounds through boundedText, which cuts through
 * cutToLength, so the surrogate check sits in one place.
 */
#include "core/utils/shown_text.h"

namespace velmoro::shown_text {

QString cutToLength(const QString &text, int limit)
{
    if (limit <= 0)
        return QString();
    if (text.size() <= limit)
        return text;
    int end = limit;
    // With limit 5 and a pair at indexes 4 and 5, end drops to 4.
    if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

QString boundedText(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    return cutToLength(text, limit - 1) + QStringLiteral("\u2026");
}

QString oneLine(const QString &text)
{
    QString line = boundedText(text, kMaxLine);
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

} // namespace velmoro::shown_text
