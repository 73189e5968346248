#pragma once
// Texts from outside (messages, titles, names) may be of any length; what a
// screen lays out of one is bounded, so a huge text costs no more than a
// screenful: a message body (and its lines), or a one-line label. The whole
// text stays with its owner: copying a message still copies all of it.

#include <QString>

namespace velmoro::shown_text {

inline constexpr int kMaxBody = 2000;
inline constexpr int kMaxBodyLines = 500;
inline constexpr int kMaxLine = 300;

// The first `limit` code units of `text`, one fewer when the cut would split a surrogate pair.
QString cutToLength(const QString &text, int limit);
// `text`, or its first `limit` - 1 code units and "…" when it is longer; never splits a surrogate pair.
QString boundedText(const QString &text, int limit);
// What a one-line label shows of `text` before it is elided to its width:
// bounded to kMaxLine, line breaks turned into spaces.
QString oneLine(const QString &text);

} // namespace velmoro::shown_text
