#pragma once

// Value rules shared by the moderation readers. They differ from the other
// readers: the text "null" counts as nothing, reals round to whole numbers,
// and dates may be seconds, milliseconds or ISO 8601 texts.

#include "core/utils/lenient_json.h"

#include <QDateTime>
#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>

namespace velmoro::moderation_json {

using Json = lenient::Json;

// First present value of (object, key) pairs, looked up in turn across objects.
const Json *firstPresentIn(std::initializer_list<std::pair<const Json *, const char *>> sources);

// Trimmed text form; empty or the text "null" give nothing.
std::optional<QString> text(const Json *value);
// Integer, rounded real, or a text that parses as a whole number.
std::optional<qint64> wholeNumber(const Json *value);
// Boolean or a true/1/yes/false/0/no text.
std::optional<bool> flag(const Json *value);
// The value when it is an object, else nullptr.
const Json *object(const Json *value);
// `object` that falls back to an empty object.
const Json &objectOrEmpty(const Json *value);
// Seconds or milliseconds since 1970 when positive, else an ISO 8601 text; local time.
std::optional<QDateTime> date(const Json *value);
// Texts for change lists: "" when missing, trimmed strings, reals keep ".0", objects and lists as JSON.
QString displayText(const Json *value);
// An image address: an object's originalUrl/thumbnailUrl/url/src, else the value itself, by the text rule.
std::optional<QString> mediaAddress(const Json *value);
// Number of entries of an object or items of a list, else 0.
int count(const Json *value);
// A non-empty object or list, or a value the text rule reads.
bool hasValue(const Json *value);

} // namespace velmoro::moderation_json
