/*
 * Turns loosely typed JSON values into optional texts, flags, numbers, addresses and times, where
 * an empty result means the value was missing or unreadable. The lookups hand out pointers into
 * the caller's tree, so that tree must outlive them and stay unchanged meanwhile. Text, flag and
 * whole-number readers take the native JSON type first where there is one and otherwise go through
 * textForm, which is why a number sent as a string still reads. The time readers build on the
 * whole-number and text readers, and epoch values pass one shared range check.
 */
#include "core/utils/lenient_json.h"

#include "core/utils/json_parse.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace velmoro::lenient {

namespace {

// Times beyond +-100 000 000 days from 1970 are not representable by the
// services' clients either; such readings count as missing.
constexpr qint64 kMaxEpochMillis = 8'640'000'000'000'000LL;
// Splits seconds from milliseconds by size: 1'700'000'000 lies below and is taken as seconds,
// 1'700'000'000'000 lies above and is the same instant in 2023 given in milliseconds.
constexpr qint64 kMillisThreshold = 100'000'000'000LL;

// Expects a value already known to be an integer. The parser stores non-negative integers as
// unsigned, so 9223372036854775808 gets this far and would turn negative in the cast without the
// check.
std::optional<qint64> integerOf(const Json &value)
{
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return static_cast<qint64>(raw);
    }
    return value.get<std::int64_t>();
}

// The range is tested on the rounded double before the cast, because casting a double that qint64
// cannot hold is undefined behaviour. -2^63 itself fits and passes.
std::optional<qint64> roundedReal(double real)
{
    if (!std::isfinite(real)) {
        return std::nullopt;
    }
    const double rounded = std::round(real); // halves away from zero
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<qint64>(rounded);
}

// Expects lower-cased text; both flag readers lower it first. An unknown word such as "on" gives
// none rather than false, so the caller can still apply its own default.
std::optional<bool> flagOfText(const QString &lowered)
{
    if (lowered == QLatin1String("true") || lowered == QLatin1String("1") || lowered == QLatin1String("yes")) {
        return true;
    }
    if (lowered == QLatin1String("false") || lowered == QLatin1String("0") || lowered == QLatin1String("no")) {
        return false;
    }
    return std::nullopt;
}

// An unset 0 reads as no time instead of 1970. `timeSpec` changes only how the instant is
// expressed, not which instant it is.
std::optional<QDateTime> fromEpochMillis(qint64 millis, Qt::TimeSpec timeSpec)
{
    if (millis <= 0 || millis > kMaxEpochMillis) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(millis, timeSpec);
}

// Takes bare ASCII digits only: a sign, a blank or a prefix left in `digits` makes the whole text
// fail, so the caller strips them first.
std::optional<quint64> digitsValue(QStringView digits, int base)
{
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    quint64 result = 0;
    for (const QChar c : digits) {
        int digit = -1;
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') {
            digit = u - '0';
        } else if (base == 16 && u >= 'a' && u <= 'f') {
            digit = u - 'a' + 10;
        } else if (base == 16 && u >= 'A' && u <= 'F') {
            digit = u - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        // Tests before multiplying, since unsigned arithmetic would wrap silently. In base 10, a
        // result of 1844674407370955161 still takes the digit 5, which gives the largest quint64,
        // but is refused for the digit 6.
        if (result > (std::numeric_limits<quint64>::max() - digit) / base) {
            return std::nullopt;
        }
        result = result * base + digit;
    }
    return result;
}

} // namespace

const Json *present(const Json &object, const char *key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

const Json *firstPresent(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        // A null does not end the search: with keys "a" and "b", {"a": null, "b": 1} yields the 1.
        if (const Json *value = present(object, key)) {
            return value;
        }
    }
    return nullptr;
}

const Json *firstPresent(const Json *object, std::initializer_list<const char *> keys)
{
    return object ? firstPresent(*object, keys) : nullptr;
}

const Json *firstPresentIn(std::initializer_list<std::pair<const Json *, const char *>> sources)
{
    for (const auto &[object, key] : sources) {
        if (const Json *value = object ? present(*object, key) : nullptr) {
            return value;
        }
    }
    return nullptr;
}

std::optional<QString> textForm(const Json *value)
{
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    if (value->is_string()) {
        return QString::fromStdString(value->get_ref<const std::string &>());
    }
    if (value->is_boolean()) {
        return QString::fromLatin1(value->get<bool>() ? "true" : "false");
    }
    // A container is never written out: dumping walks the whole (outside)
    // value, and its text would carry the value into messages.
    if (!value->is_number() || (value->is_number_float() && !std::isfinite(value->get<double>()))) {
        return std::nullopt;
    }
    // Numbers: the JSON form, which writes reals in their shortest form and
    // keeps the ".0" of a whole real.
    return QString::fromStdString(value->dump());
}

std::optional<QString> jsonValueText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Objects and lists are never dumped: that walks the whole outside value.
    if (value.is_null() || !value.is_primitive())
        return std::nullopt;
    return QString::fromStdString(value.dump());
}

std::optional<QString> jsonEncoding(const Json *value)
{
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    // Depth first, with an explicit stack, so a deep value is refused before
    // anything walks it recursively.
    std::vector<std::pair<const Json *, int>> pending{{value, 0}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured()) {
            continue;
        }
        // `depth` counts the containers around the current one, so 64 nested lists pass and a 65th
        // is refused, the same count the parser applies.
        if (depth + 1 > json_parse::kMaxDepth) {
            return std::nullopt;
        }
        for (const auto &item : *current) {
            pending.emplace_back(&item, depth + 1);
        }
    }
    // By default dump throws on a string that is not valid UTF-8; `replace` writes the replacement
    // character there instead. The indent of -1 keeps everything on one line.
    return QString::fromStdString(value->dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<QString> readText(const Json *value)
{
    auto text = textForm(value);
    if (!text) {
        return std::nullopt;
    }
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<QString> readTextRejectingNullWord(const Json *value, Qt::CaseSensitivity cs)
{
    auto text = readText(value);
    // The comparison comes after trimming, so " null " counts as absent too.
    if (text && text->compare(QLatin1String("null"), cs) == 0) {
        return std::nullopt;
    }
    return text;
}

std::optional<bool> readFlag(const Json *value)
{
    if (value && value->is_boolean()) {
        return value->get<bool>();
    }
    // Numbers arrive here as text: the integer 1 becomes "1" and reads as true, while the real 1.0
    // becomes "1.0" and is absent.
    const auto text = textForm(value);
    return text ? flagOfText(text->trimmed().toLower()) : std::nullopt;
}

std::optional<bool> readFlagUntrimmed(const Json *value)
{
    if (value && value->is_boolean()) {
        return value->get<bool>();
    }
    const auto text = textForm(value);
    return text ? flagOfText(text->toLower()) : std::nullopt;
}

// Works on the magnitude without its sign, then fits it into the signed range. "-0x10" loses the
// sign, then the prefix, and "10" in base 16 gives -16. Only one sign is taken, and a blank after
// it makes the text fail.
std::optional<qint64> parseWholeNumberText(const QString &text)
{
    QStringView rest = QStringView(text).trimmed();
    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == u'-' || rest.front() == u'+')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal and fails at the "x". A
    // leading zero alone does not change the base: "010" is 10.
    if (rest.size() > 2 && rest.front() == u'0' && (rest[1] == u'x' || rest[1] == u'X')) {
        base = 16;
        rest = rest.mid(2);
    }
    const auto magnitude = digitsValue(rest, base);
    if (!magnitude) {
        return std::nullopt;
    }
    constexpr auto kMax = static_cast<quint64>(std::numeric_limits<qint64>::max());
    if (negative) {
        // The negative side reaches one further than the positive. The magnitude 2^63 has no
        // positive qint64 to negate, so the minimum is returned directly.
        if (*magnitude > kMax + 1) {
            return std::nullopt;
        }
        return *magnitude == kMax + 1 ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(*magnitude);
    }
    if (*magnitude > kMax) {
        return std::nullopt;
    }
    return static_cast<qint64>(*magnitude);
}

std::optional<qint64> readWholeNumber(const Json *value)
{
    if (value && value->is_number_integer()) {
        return integerOf(*value);
    }
    // Reals fail in the parse because their text keeps a dot or an exponent, and booleans because
    // theirs is letters.
    const auto text = textForm(value);
    return text ? parseWholeNumberText(*text) : std::nullopt;
}

std::optional<qint64> readWholeNumberOrRounded(const Json *value)
{
    // Only a JSON real is rounded: 2.5 gives 3, but the string "2.5" goes on to readWholeNumber
    // and is absent.
    if (value && value->is_number_float()) {
        return roundedReal(value->get<double>());
    }
    return readWholeNumber(value);
}

std::optional<int> toInt(std::optional<qint64> value)
{
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<double> readReal(const Json *value)
{
    if (!value || value->is_null() || value->is_boolean()) {
        return std::nullopt;
    }
    double real = 0;
    if (value->is_number()) {
        real = value->get<double>();
    } else if (value->is_string()) {
        bool ok = false;
        real = QString::fromStdString(value->get_ref<const std::string &>()).trimmed().toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(real)) {
        return std::nullopt;
    }
    return real;
}

std::optional<WebAddress> readWebAddress(const QString &text, const QUrl &base)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    if (!url.scheme().isEmpty()) {
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            return std::nullopt;
        }
        return WebAddress{url, true};
    }
    // A text without a scheme takes the one of `base`. A path such as "img/a.png" keeps the host
    // of `base` too, while a text starting with "//" brings its own host and still reports
    // `hadScheme` as false.
    const QUrl resolved = base.resolved(url);
    if (!resolved.isValid()) {
        return std::nullopt;
    }
    return WebAddress{resolved, false};
}

const Json *readObject(const Json *value)
{
    return value && value->is_object() ? value : nullptr;
}

// Iterating a JSON object visits its values without the keys, so a keyed map and a plain list of
// the same items read alike. Null items are kept, so positions still match the source.
std::vector<const Json *> collectionValues(const Json *value)
{
    std::vector<const Json *> items;
    if (value && (value->is_object() || value->is_array())) {
        items.reserve(value->size());
        for (const auto &item : *value) {
            items.push_back(&item);
        }
    }
    return items;
}

std::optional<QDateTime> readLocalDateTimeFromMillis(const Json *value)
{
    const auto millis = readWholeNumberOrRounded(value);
    return millis ? fromEpochMillis(*millis, Qt::LocalTime) : std::nullopt;
}

std::optional<QDateTime> readUtcDateTimeFromMillis(const Json *value)
{
    const auto millis = readWholeNumberOrRounded(value);
    return millis ? fromEpochMillis(*millis, Qt::UTC) : std::nullopt;
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    QString iso = text.trimmed();
    if (iso.isEmpty()) {
        return std::nullopt;
    }
    // Index 10 is the place right after "yyyy-MM-dd": "2024-05-01 12:30:00" becomes
    // "2024-05-01T12:30:00". The size test keeps the index in range for a bare date.
    if (iso.size() > 10 && iso[10] == u' ') {
        iso[10] = u'T';
    }
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(iso, Qt::ISODate);
        if (!date.isValid()) {
            return std::nullopt;
        }
        // A text that reads only as a date stands for the first moment of that day in local time,
        // which startOfDay finds even where a clock change skips midnight.
        parsed = date.startOfDay();
    }
    return parsed;
}

std::optional<QDateTime> readUtcIsoDateTime(const Json *value)
{
    const auto text = readText(value);
    const auto parsed = text ? parseIsoDateTime(*text) : std::nullopt;
    // A text without a zone was read as local time, so its UTC result depends on the time zone of
    // the machine.
    return parsed ? std::optional<QDateTime>(parsed->toUTC()) : std::nullopt;
}

std::optional<QDateTime> readLocalDateTimeFromEpochOrIso(const Json *value)
{
    const auto number = readWholeNumberOrRounded(value);
    if (number && *number > 0) {
        // The multiplication cannot overflow, because only numbers below the threshold reach it
        // and the product stays under 10^14.
        const qint64 millis = *number >= kMillisThreshold ? *number : *number * 1000;
        return fromEpochMillis(millis, Qt::LocalTime);
    }
    // Zero, negative numbers and texts that are no whole number get here. A string of digits
    // alone, such as "1700000000", was already taken as a number above.
    const auto text = readText(value);
    const auto parsed = parseIsoDateTime(text.value_or(QString()));
    return parsed ? std::optional<QDateTime>(parsed->toLocalTime()) : std::nullopt;
}

} // namespace velmoro::lenient
