/*
 * Gives the moderation readers one set of rules for turning JSON into Qt values, largely by
 * choosing the matching lenient function. A null pointer stands for a missing value throughout, so
 * the result of a lookup can be handed straight to a conversion.
 */
#include "core/models/moderation_json.h"

#include <limits>

namespace velmoro::moderation_json {

const Json *firstPresentIn(std::initializer_list<std::pair<const Json *, const char *>> sources)
{
    for (const auto &[object, key] : sources) {
        // A null object is passed over, so a caller can list a source that may be absent.
        if (const Json *value = object ? lenient::present(*object, key) : nullptr) {
            return value;
        }
    }
    return nullptr;
}

std::optional<QString> text(const Json *value)
{
    return lenient::readTextRejectingNullWord(value, Qt::CaseSensitive);
}

std::optional<qint64> wholeNumber(const Json *value)
{
    return lenient::readWholeNumberOrRounded(value);
}

std::optional<bool> flag(const Json *value)
{
    return lenient::readFlag(value);
}

const Json *object(const Json *value)
{
    return lenient::readObject(value);
}

const Json &objectOrEmpty(const Json *value)
{
    // The static object outlives the call, which keeps the returned reference valid when there is
    // nothing to refer to.
    static const Json empty = Json::object();
    const Json *found = object(value);
    return found ? *found : empty;
}

std::optional<QDateTime> date(const Json *value)
{
    return lenient::readLocalDateTimeFromEpochOrIso(value);
}

QString displayText(const Json *value)
{
    if (!value || value->is_null()) {
        return QString();
    }
    if (value->is_string()) {
        return lenient::textForm(value).value_or(QString()).trimmed();
    }
    if (value->is_structured()) { // shown as its JSON encoding in a diff entry
        return lenient::jsonEncoding(value).value_or(QString());
    }
    return lenient::textForm(value).value_or(QString());
}

std::optional<QString> mediaAddress(const Json *value)
{
    // An object with none of these keys gives no address; the object itself is never read as text.
    if (value && value->is_object()) {
        return text(lenient::firstPresent(*value, {"originalUrl", "thumbnailUrl", "url", "src"}));
    }
    return text(value);
}

int count(const Json *value)
{
    if (value && (value->is_object() || value->is_array())) {
        // A size above the int limit is capped, as a plain cast could turn it negative.
        return static_cast<int>(std::min<size_t>(value->size(), std::numeric_limits<int>::max()));
    }
    return 0;
}

bool hasValue(const Json *value)
{
    // Containers are judged by their size, so {} and [] have no value, and neither does the text
    // "null".
    if (value && (value->is_object() || value->is_array())) {
        return !value->empty();
    }
    return text(value).has_value();
}

} // namespace velmoro::moderation_json
