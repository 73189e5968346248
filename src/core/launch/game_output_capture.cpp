/*
 * Turns raw output bytes into redacted lines for a sink and keeps a size-limited copy for error
 * messages. feed() may receive chunks cut anywhere: m_carry holds an unfinished character,
 * m_pending an unfinished line, and m_skipLineFeed remembers a CR whose LF may follow. finish()
 * empties the first two at the end of the stream, after which further input is ignored.
 */
#include "core/launch/game_output_capture.h"

#include <QRegularExpression>

#include <algorithm>

#include <utility>

namespace velmoro {

QString redactSensitiveOutput(const QString &line)
{
    static const QRegularExpression sessionId(QString::fromLatin1(R"re((Session ID is:?[ \t]*)\S.*$)re"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Steps over escaped quotes, so "token":"a\"b" is replaced as a whole and the closing quote is
    // put back.
    static const QRegularExpression quotedKey(
        QString::fromLatin1(R"re(("(?:accessToken|velmoroToken|token)"\s*:\s*")(?:[^"\\]|\\.)*")re"),
        QRegularExpression::CaseInsensitiveOption);
    // Has no word boundary in front, so longer names match too: "mytoken=abc, x" becomes
    // "mytoken=[REDACTED], x".
    static const QRegularExpression bareKey(
        QString::fromLatin1(R"re(((?:--)?(?:accessToken|velmoroToken|token)\b\s*[:=\s]\s*)[^\s,}\]]+)re"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = line;
    result.replace(sessionId, QStringLiteral("\\1[REDACTED]"));
    result.replace(quotedKey, QStringLiteral("\\1[REDACTED]\""));
    result.replace(bareKey, QStringLiteral("\\1[REDACTED]"));
    return result;
}

namespace {

// Bytes at the end that begin a UTF-8 sequence the next read completes. The
// carry is kept here rather than in a stateful QStringDecoder, which drops
// the byte that follows a sequence split across two reads.
qsizetype incompleteTailLength(const QByteArray &data)
{
    const qsizetype size = data.size();
    // Three bytes suffice, as a UTF-8 sequence has at most four. If the data ends in E2 82, the
    // lead E2 is found at back = 2 and announces 3 bytes, so 2 are carried. A complete four-byte
    // character ends in three continuation bytes, so the loop runs out and nothing is carried.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
        const auto byte = quint8(data[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // continuation byte: look further back for the lead
        if (byte < 0xC0)
            return 0;
        const qsizetype length = byte >= 0xF0 ? 4 : (byte >= 0xE0 ? 3 : 2);
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

GameOutputCapture::GameOutputCapture(LineSink sink, qsizetype captureLimit)
    : m_sink(std::move(sink))
    , m_limit(captureLimit)
{}

void GameOutputCapture::feed(const QByteArray &bytes)
{
    if (m_finished || bytes.isEmpty())
        return;
    QByteArray data = m_carry + bytes;
    m_carry = data.right(incompleteTailLength(data));
    data.chop(m_carry.size());
    const QString text = QString::fromUtf8(data);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The flag outlives the call, so "a\r" followed by "\nb\n" in the next read gives the
        // lines "a" and "b" with no blank one between.
        if (c == QLatin1Char('\n') && m_skipLineFeed && i == start && m_pending.isEmpty()) {
            // Second half of a CR LF pair.
            m_skipLineFeed = false;
            start = i + 1;
            continue;
        }
        m_skipLineFeed = false;
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        m_pending += QStringView(text).mid(start, i - start);
        emitLine(std::exchange(m_pending, QString()));
        m_skipLineFeed = c == QLatin1Char('\r');
        start = i + 1;
    }
    m_pending += QStringView(text).mid(start);
}

void GameOutputCapture::finish()
{
    if (m_finished)
        return;
    // A sequence cut off by the end of the stream becomes a replacement character.
    m_pending += QString::fromUtf8(std::exchange(m_carry, QByteArray()));
    m_finished = true;
    // Output that ended with a line end leaves nothing pending and adds no blank line.
    if (!m_pending.isEmpty())
        emitLine(std::exchange(m_pending, QString()));
}

void GameOutputCapture::emitLine(const QString &line)
{
    // Redaction sees whole lines, so a key and its value still match when they arrived in separate
    // reads.
    const QString redacted = redactSensitiveOutput(line);
    if (m_captured.size() < m_limit) {
        const QString entry = redacted + QLatin1Char('\n');
        // The limit counts UTF-16 units, line feed included: with room for 3, "abcd" is kept as
        // "abc". The sink still gets every line in full.
        m_captured += entry.left(m_limit - m_captured.size());
    }
    if (m_sink)
        m_sink(redacted);
}

QString joinLaunchOutput(const QString &standardOutput, const QString &standardError)
{
    const QString out = standardOutput.trimmed();
    const QString err = standardError.trimmed();
    // Standard error goes first, so error text leads the message.
    if (!out.isEmpty() && !err.isEmpty())
        return err + QLatin1Char('\n') + out;
    return err.isEmpty() ? out : err;
}

} // namespace velmoro
