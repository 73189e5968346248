#pragma once
// The one parse step for JSON that comes from outside: service replies, files
// on disk we did not just write, WebSocket frames, hand-off files.
//
// Two bounds hold before any tree is built: the caller's size limit, and a
// fixed nesting depth checked while the parser goes, so a reply of a million
// "[" stops at the first level past the limit instead of building (and later
// walking) a tree deep enough to exhaust memory or a 1 MiB main-thread stack.
// Nothing here throws the parser's exceptions; the result says what went
// wrong and each caller maps that to its own error or default. The parser's
// own message is never handed on: it quotes the input, which may hold tokens.
//
// Typical use:
//   const auto parsed = json_parse::parse(bytes, kMaxSettingsBytes);
//   if (!parsed.ok() || !parsed.value.is_object()) { ... defaults ... }

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

namespace velmoro::json_parse {

// Deep enough for every format we read (the deepest needs about six levels),
// shallow enough that walking a tree recursively stays far inside any stack.
inline constexpr int kMaxDepth = 64;

enum class Failure {
    none,
    tooLarge, // more bytes than the caller allows
    tooDeep,  // objects and lists nested beyond kMaxDepth
    invalid,  // not JSON: syntax, bad UTF-8 in a string, a number no double holds, trailing bytes
};

struct Result {
    nlohmann::ordered_json value; // null unless ok()
    Failure failure = Failure::none;
    bool ok() const { return failure == Failure::none; }
};

// Parses exactly one JSON value filling all of `bytes`.
Result parse(QByteArrayView bytes, qint64 maxBytes);

// Why the input was refused, as a fixed phrase ("is not valid JSON") that
// holds nothing of the input.
QString failurePhrase(Failure failure);

} // namespace velmoro::json_parse
