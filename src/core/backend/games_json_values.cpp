/*
 * Turns single JSON values of a reply into Qt values, with nullopt for one that could not be read,
 * so a bad field costs only itself. The scalar readers wrap the shared lenient ones; the address
 * readers build on them, and serverEndpointFrom splits a host from its port.
 */
#include "core/backend/games_json_values.h"

namespace velmoro::games_json {

std::optional<QString> asString(const Json *value)
{
    return lenient::readText(value);
}

std::optional<int> asInt(const Json *value)
{
    return lenient::toInt(lenient::readWholeNumberOrRounded(value));
}

std::optional<bool> asBool(const Json *value)
{
    return lenient::readFlagUntrimmed(value);
}

std::optional<QDateTime> dateFromMillis(const Json *value)
{
    return lenient::readLocalDateTimeFromMillis(value);
}

std::vector<std::pair<QString, QString>> stringMap(const Json *value)
{
    std::vector<std::pair<QString, QString>> entries;
    if (!value || !value->is_object())
        return entries;
    // Keys that differ only in case, such as "map" and "MAP", stay as two entries with the same
    // upper-cased key.
    for (const auto &[key, item] : value->items()) {
        if (const auto text = lenient::readText(&item))
            entries.emplace_back(QString::fromStdString(key).toUpper(), *text);
    }
    return entries;
}

std::optional<QString> absoluteUrl(const Json *value, const QUrl &base)
{
    const auto text = asString(value);
    const auto address = text ? lenient::readWebAddress(*text, base) : std::nullopt;
    if (!address)
        return std::nullopt;
    // Only an address that came with its own scheme has its dot segments folded here, so the path
    // /a/../b becomes /b.
    const QUrl url = address->hadScheme ? address->url.adjusted(QUrl::NormalizePathSegments) : address->url;
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QString> imageUrl(const Json *value, std::initializer_list<const char *> keys, const QUrl &base)
{
    if (value && value->is_object()) {
        for (const char *key : keys) {
            if (auto url = absoluteUrl(lenient::present(*value, key), base))
                return url;
        }
        // An object is not read as an address itself, so when no key gives one the result is
        // absent.
        return std::nullopt;
    }
    return absoluteUrl(value, base);
}

std::optional<QString> firstString(std::initializer_list<const Json *> values)
{
    for (const Json *value : values) {
        if (auto text = lenient::readText(value))
            return text;
    }
    return std::nullopt;
}

bool looksLikeEndpoint(const QString &text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty()
           && (trimmed.contains(QLatin1Char('.')) || trimmed.contains(QLatin1Char(':'))
               || trimmed == QLatin1String("localhost"));
}

ServerEndpoint serverEndpointFrom(const std::optional<QString> &address, std::optional<int> port)
{
    const QString text = address ? address->trimmed() : QString();
    if (text.isEmpty())
        return {std::nullopt, port};
    // Read as the authority of an address whose scheme has no default port.
    const QUrl url(QStringLiteral("x-velmoro-server://") + text, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty()) {
        const int named = url.port(-1);
        // A port in the text wins over the argument: "host:7777/lobby" with port 80 gives host and
        // 7777, while "host/lobby" gives host and 80.
        return {url.host(), named >= 0 ? std::optional<int>(named) : port};
    }
    // Text the strict parse refuses is split at its last colon: "my host:7777" gives "my host" and
    // 7777. A tail that is no number leaves the whole text as host.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && colon < text.size() - 1) {
        if (const auto number = lenient::toInt(lenient::parseWholeNumberText(text.mid(colon + 1))))
            return {text.left(colon), number};
    }
    return {text, port};
}

std::optional<QString> publishedLabel(const std::optional<QDateTime> &date)
{
    if (!date)
        return std::nullopt;
    return QStringLiteral("Published ") + date->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace velmoro::games_json
