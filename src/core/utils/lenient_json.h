#pragma once

// Forgiving readers for JSON from the services and from files on disk.
//
// Every reader takes a pointer so that a missing key (nullptr) and a JSON null
// behave alike. Infinite, NaN or out-of-range numbers always count as missing.
// The variants differ on purpose (trimmed or untrimmed flags, reals accepted
// or not); pick the one the reading rules of a format ask for and never merge
// them.

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace velmoro::lenient {

using Json = nlohmann::ordered_json;

// Value under the first key that is present and not null, or nullptr (also when `object` is no object).
const Json *firstPresent(const Json &object, std::initializer_list<const char *> keys);
// Value under `key` when present and not null, else nullptr.
const Json *present(const Json &object, const char *key);
// `firstPresent` over an optional object pointer; nullptr when `object` is nullptr.
const Json *firstPresent(const Json *object, std::initializer_list<const char *> keys);
// Value under the first (object, key) pair whose object is given and holds the key present and not null: one lookup
// across several objects, in the order given.
const Json *firstPresentIn(std::initializer_list<std::pair<const Json *, const char *>> sources);

// Text form of a value: strings as they are, booleans "true"/"false", integers in decimal, reals in shortest form
// keeping ".0"; none for missing, null, non-finite numbers, objects and lists (a container is never dumped).
std::optional<QString> textForm(const Json *value);
// The manifests' and the download refusals' text form: as `textForm`, but a non-finite real reads "null" (its JSON
// form); none for null, objects and lists.
std::optional<QString> jsonValueText(const Json &value);
// The compact JSON encoding of any value, for the one display rule that shows containers as JSON; none for missing
// or null, and for a value nested deeper than the parse bound (checked without recursion, never encoded).
std::optional<QString> jsonEncoding(const Json *value);
// Trimmed text form; an empty result counts as absent.
std::optional<QString> readText(const Json *value);
// As `readText`, and the word "null" (compared with `cs`) also counts as absent.
std::optional<QString> readTextRejectingNullWord(const Json *value, Qt::CaseSensitivity cs);

// Flag: a boolean, or the trimmed text true/1/yes or false/0/no in any case; anything else is absent.
std::optional<bool> readFlag(const Json *value);
// Flag without trimming: a boolean, or the lower-cased text true/1/yes or false/0/no; " yes" is absent.
std::optional<bool> readFlagUntrimmed(const Json *value);

// Whole number of a text: surrounding blanks, an optional sign and a "0x" hex prefix allowed; none when it does not fit
// 64 bits.
std::optional<qint64> parseWholeNumberText(const QString &text);
// Whole number: an integer, or any other value's text form parsed as one; reals never qualify ("2048.0" is absent).
std::optional<qint64> readWholeNumber(const Json *value);
// Whole number that also takes a real rounded to the nearest integer (halves away from zero).
std::optional<qint64> readWholeNumberOrRounded(const Json *value);
// Narrows a 64-bit reading to int; a value outside int's range is absent.
std::optional<int> toInt(std::optional<qint64> value);

// Real: any finite number, or a text that parses as a finite real.
std::optional<double> readReal(const Json *value);

// A text parsed strictly as an address: with an http(s) scheme (any case) as parsed, or without one resolved against
// `base`; none for another scheme and for a text or result that does not parse (that field alone, the reply still
// reads). How the address is then written out is each format's own rule.
struct WebAddress {
    QUrl url;
    bool hadScheme = false;
};
std::optional<WebAddress> readWebAddress(const QString &text, const QUrl &base);

// The value when it is a JSON object, else nullptr.
const Json *readObject(const Json *value);
// Values of an object in order, items of a list in order, else nothing.
std::vector<const Json *> collectionValues(const Json *value);

// Milliseconds since 1970 UTC (whole number, rounded reals allowed) greater than 0, as a local date-time.
std::optional<QDateTime> readLocalDateTimeFromMillis(const Json *value);
// Milliseconds since 1970 UTC (whole number, rounded reals allowed) greater than 0, as a UTC date-time.
std::optional<QDateTime> readUtcDateTimeFromMillis(const Json *value);
// ISO 8601 date or date-time text (a blank may stand for "T"); a zone suffix gives that instant, none gives local time.
std::optional<QDateTime> parseIsoDateTime(const QString &text);
// `parseIsoDateTime` of the value's trimmed text form, converted to UTC.
std::optional<QDateTime> readUtcIsoDateTime(const Json *value);
// Positive whole number as seconds (below 100000000000) or milliseconds since 1970, else an ISO 8601 text; always local
// time.
std::optional<QDateTime> readLocalDateTimeFromEpochOrIso(const Json *value);

} // namespace velmoro::lenient
