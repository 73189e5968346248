/*
 * Holds the stateless decisions behind a web character page: when and how its size is sent, which
 * action a JSON argument list carries, and how addresses are compared and stripped.
 * actionFromArguments() turns the raw list into an action name, and closesPage() tells which names
 * end the page. A list that cannot be read gives an empty action rather than an error.
 */
#include "ui/pages/character_page_rules.h"

#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <cmath>

namespace velmoro::character_page {

namespace {

using CharacterJson = nlohmann::ordered_json;

// Null becomes an empty string and text loses its quotes; other kinds keep their JSON spelling, so
// the number 5 gives 5 and true gives true.
QString characterFieldText(const CharacterJson &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString characterActionOfObject(const CharacterJson &object)
{
    const auto it = object.find("action");
    return it == object.end() ? QString() : characterFieldText(*it);
}

// Fills in the scheme's default port, so an https address without a port and one with 443 both
// give 443. Other schemes without a port give -1.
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
    // A change under one pixel on both axes is dropped: after 800 x 600, 800.6 x 600.9 is not
    // sent, while 801 x 600 is.
    return std::abs(size.width() - lastSent->width()) >= 1.0 || std::abs(size.height() - lastSent->height()) >= 1.0;
}

QString sizeScript(const QSizeF &size)
{
    // The size must be finite, which isUsableSize() checks, since llround has no defined result
    // for infinity or NaN.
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
    const std::string text = argumentsJson.toStdString();
    const CharacterJson arguments = CharacterJson::parse(text, nullptr, false);
    if (arguments.is_discarded() || !arguments.is_array() || arguments.empty())
        return {};
    const CharacterJson &first = arguments.front();
    if (first.is_object())
        return characterActionOfObject(first);
    if (!first.is_string())
        return {};
    const std::string message = first.get<std::string>();
    if (message.empty())
        return {};
    const CharacterJson decoded = CharacterJson::parse(message, nullptr, false);
    // Text that is not JSON is the action itself, such as done. JSON text yields the action field
    // of an object; a number or a list yields nothing.
    if (decoded.is_discarded())
        return QString::fromStdString(message);
    return decoded.is_object() ? characterActionOfObject(decoded) : QString();
}

bool closesPage(const QString &action)
{
    return action == QLatin1String("done") || action == QLatin1String("skip");
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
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
    query.removeAllQueryItems(QString::fromLatin1(accessTokenParameter));
    QUrl clean = url;
    clean.setQuery(query);
    // A null string removes the query altogether, so no lone question mark stays behind when the
    // token was the only parameter.
    if (clean.query().isEmpty())
        clean.setQuery(QString());
    return clean;
}

} // namespace velmoro::character_page
