/*
 * Turns sizes, messages and addresses of the character web page into plain answers, keeping no
 * state between calls. On the way out, isUsableSize and shouldSendSize filter a size before
 * sizeScript turns it into JavaScript. On the way in, actionFromArguments reduces JSON text to one
 * action word, which closesPage then judges. The two URL functions compare origins and drop the
 * token from an address.
 */
#include "ui/screens/character/character_page_rules.h"

#include "core/utils/json_parse.h"
#include "core/utils/lenient_json.h"

#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <cmath>

namespace velmoro::character_page {

namespace {

using CharacterJson = nlohmann::ordered_json;

// The page's messages are a few bytes; anything near this is not one.
constexpr qint64 kMaxCharacterMessageBytes = 1024 * 1024;

// A text's JSON, within the size and depth bounds; null when it is not JSON or breaks them.
std::optional<CharacterJson> characterJson(const QString &text)
{
    json_parse::Result parsed = json_parse::parse(text.toUtf8(), kMaxCharacterMessageBytes);
    if (!parsed.ok())
        return std::nullopt;
    return std::move(parsed.value);
}

QString characterActionOfObject(const CharacterJson &object)
{
    // Containers have no text form: they never become an action.
    return lenient::textForm(lenient::present(object, "action")).value_or(QString());
}

// For a URL without a port, https gives 443 and http 80. Other schemes give -1, so two of them
// without ports count as having equal ports.
int characterPortOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int fallback = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return url.port(fallback);
}

} // namespace

bool isUsableSize(const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

bool shouldSendSize(const std::optional<QSizeF> &lastSent, const QSizeF &size, bool force)
{
    if (force || !lastSent)
        return true;
    // The distance is taken from the last size sent, so small steps add up: after a width of
    // 800.0, 800.6 is held back and 801.0 goes out.
    return std::abs(size.width() - lastSent->width()) >= 1.0 || std::abs(size.height() - lastSent->height()) >= 1.0;
}

QString sizeScript(const QSizeF &size)
{
    // The size must have passed isUsableSize, because rounding a NaN or an infinity gives no
    // meaningful integer.
    const qint64 width = std::llround(size.width());
    const qint64 height = std::llround(size.height());
    return QStringLiteral("(function(){var root=document.documentElement;"
                          "root.style.setProperty('--velmoro-launcher-width','%1px');"
                          "root.style.setProperty('--velmoro-launcher-height','%2px');"
                          "window.dispatchEvent(new Event('resize'));})();")
        .arg(width)
        .arg(height);
}

QString actionFromArguments(const QString &argumentsJson)
{
    const std::optional<CharacterJson> arguments = characterJson(argumentsJson);
    if (!arguments || !arguments->is_array() || arguments->empty())
        return {};
    const CharacterJson &first = arguments->front();
    if (first.is_object())
        return characterActionOfObject(first);
    if (!first.is_string())
        return {};
    const QString message = QString::fromStdString(first.get<std::string>());
    if (message.isEmpty())
        return {};
    // A string argument can be a bare word or JSON text. The word done does not parse, so it is
    // the action itself; {"action":"done"} decodes to an object and gives done; 42 decodes to a
    // number and gives no action.
    const std::optional<CharacterJson> decoded = characterJson(message);
    if (!decoded)
        return message;
    return decoded->is_object() ? characterActionOfObject(*decoded) : QString();
}

bool closesPage(const QString &action)
{
    return action == QLatin1String("done") || action == QLatin1String("skip");
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // Only the host of a needs the check: an empty host in b cannot equal a non-empty one further
    // down.
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && characterPortOf(a) == characterPortOf(b);
}

QUrl withoutAccessToken(const QUrl &url)
{
    if (!url.hasQuery())
        return url;
    QUrlQuery query(url);
    // Removes repeated occurrences of the parameter too, not just the first.
    query.removeAllQueryItems(QString::fromLatin1(accessTokenParameter));
    QUrl clean = url;
    clean.setQuery(query);
    // When the token was the only parameter, an empty query would still leave a trailing "?". A
    // null string removes the query altogether.
    if (clean.query().isEmpty())
        clean.setQuery(QString());
    return clean;
}

} // namespace velmoro::character_page
