#pragma once
// Lenient value steps of the games service replies (catalogue, details,
// servers and the connect poll). Built on the shared lenient readers, with the
// games service's own choices: flags are not trimmed, whole numbers take
// rounded reals, and an address that does not parse counts as absent for that
// field alone.

#include "core/utils/lenient_json.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace velmoro::games_json {

using Json = nlohmann::ordered_json;

// Trimmed text form of any value (numbers and flags included); empty is absent.
std::optional<QString> asString(const Json *value);
// Integer, rounded real, or text parsed as a whole number ("0x" hexadecimal); absent outside int.
std::optional<int> asInt(const Json *value);
// Boolean, or the lower-cased untrimmed text true/1/yes/false/0/no.
std::optional<bool> asBool(const Json *value);
// Positive milliseconds since 1970 as a local date-time.
std::optional<QDateTime> dateFromMillis(const Json *value);

// Entries of an object whose trimmed text is not empty: upper-cased key, trimmed value, in order.
std::vector<std::pair<QString, QString>> stringMap(const Json *value);

// An http(s) address as normalised text, or a reference resolved against `base`; absent for
// another scheme, for no text, and for a text that does not parse as an address.
std::optional<QString> absoluteUrl(const Json *value, const QUrl &base);
// For an object, the first of `keys` whose value gives an address; else the value's own address.
std::optional<QString> imageUrl(const Json *value, std::initializer_list<const char *> keys, const QUrl &base);

// Trimmed text form of the first value in `values` that is not blank.
std::optional<QString> firstString(std::initializer_list<const Json *> values);
// Trimmed, not empty, and containing "." or ":" or equal to "localhost".
bool looksLikeEndpoint(const QString &text);

struct ServerEndpoint {
    std::optional<QString> host;
    std::optional<int> port;
};
// Host and port of an address text ("host", "host:port", "[v6]:port", "host/path"); `port` when it names none.
ServerEndpoint serverEndpointFrom(const std::optional<QString> &address, std::optional<int> port);

// "Published " and the local date as yyyy-MM-dd; absent without a date.
std::optional<QString> publishedLabel(const std::optional<QDateTime> &date);

} // namespace velmoro::games_json
