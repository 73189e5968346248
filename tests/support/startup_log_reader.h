#pragma once
// Reads the start-up log the way the tests look at it: its lines as written,
// and its messages without their time stamps.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace velmoro::testing {

// The log under a local data folder (what LOCALAPPDATA names).
inline QString startupLogPath(const QString &localDataFolder)
{
    return QDir(localDataFolder).filePath(QStringLiteral("Velmoro/logs/launcher-startup.log"));
}

// Every line as written, stamps included; empty lines inside a record are
// kept, the final line break is not. A missing log has no lines.
inline QStringList startupLogLines(const QString &logPath)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// The line without its "[stamp] " prefix. A line without a well-formed stamp
// is marked, so a broken stamp shows in a comparison.
inline QString withoutStamp(const QString &line)
{
    static const QRegularExpression stamp(
        QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?Z\\] "));
    const auto match = stamp.match(line);
    return match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("<no stamp> ") + line;
}

// The log's lines without their stamps.
inline QStringList startupLogMessages(const QString &logPath)
{
    QStringList messages;
    for (const QString &line : startupLogLines(logPath))
        messages.append(withoutStamp(line));
    return messages;
}

} // namespace velmoro::testing
