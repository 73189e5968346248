#pragma once
// Turns one output stream of the game into redacted lines: UTF-8 decoding
// that keeps a character split across two reads whole, line breaks by
// LF, CR or CR LF (also when CR and LF arrive in different reads), and a
// bounded copy of the first lines for the failure report.

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmoro {

// Replaces session ids and token values in one line of game output.
QString redactSensitiveOutput(const QString &line);

class GameOutputCapture {
public:
    using LineSink = std::function<void(const QString &redactedLine)>;
    static constexpr qsizetype kCaptureLimit = 4000;

    explicit GameOutputCapture(LineSink sink, qsizetype captureLimit = kCaptureLimit);

    void feed(const QByteArray &bytes);
    // The stream has ended: an unterminated last line still counts.
    void finish();

    // Redacted lines, each followed by "\n", cut at the limit.
    const QString &captured() const { return m_captured; }

private:
    void emitLine(const QString &line);

    LineSink m_sink;
    qsizetype m_limit;
    QByteArray m_carry;
    QString m_pending;
    bool m_skipLineFeed = false;
    bool m_finished = false;
    QString m_captured;
};

// The error text first, then the output, each trimmed, joined by "\n".
QString joinLaunchOutput(const QString &standardOutput, const QString &standardError);

} // namespace velmoro
