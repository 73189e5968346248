/*
 * Builds the web links the launcher opens out of a base address, an optional language segment,
 * page segments and a query. The static functions put the shared base address into a Links value,
 * whose page functions choose segments and query fields and finish in build. All percent-encoding
 * happens in build, so callers pass ids, page names and tokens as plain text; text encoded
 * beforehand would be encoded twice.
 */
#include "core/backend/velmoro_web_config.h"

#include "core/backend/backend_config.h"
#include "velmoro_build_config.h"

namespace velmoro {

namespace {

using Query = VelmoroWebConfig::Links::Query;

// Form-field encoding: UTF-8 percent-encoding with a space as "+".
QByteArray formEncode(const QString &text)
{
    // A real plus sign is already "%2B" at this point, so the replacement touches encoded spaces
    // alone: "a b+c" gives "a+b%2Bc".
    return QUrl::toPercentEncoding(text).replace("%20", "+");
}

void appendUserQuery(Query &query, const LauncherUser *user)
{
    if (!user)
        return;
    query.append({QStringLiteral("launcherUserId"), user->userId()});
    query.append({QStringLiteral("launcherAccessToken"), user->accessToken()});
    query.append({QStringLiteral("launcherLogin"), user->login()});
}

Query launcherQuery()
{
    return {{QStringLiteral("launcher"), QStringLiteral("1")}};
}

QString trimSlashes(const QString &pageName)
{
    // Outer spaces go first, then outer slashes: " /terms/ " gives "terms". An inner slash stays,
    // and build encodes it as "%2F" because the name is one segment.
    QString page = pageName.trimmed();
    while (page.startsWith(QLatin1Char('/')))
        page.remove(0, 1);
    while (page.endsWith(QLatin1Char('/')))
        page.chop(1);
    return page;
}

VelmoroWebConfig::Links links()
{
    return {VelmoroWebConfig::baseUri()};
}

} // namespace

std::optional<QUrl> VelmoroWebConfig::_parseBaseUri()
{
    return LauncherBackendConfig::parseOverride(QString::fromUtf8(VELMORO_WEB_SITE_OVERRIDE), AddressOverrideRule::web);
}

QUrl VelmoroWebConfig::baseUri()
{
    // Resolved on the first call and kept for the life of the process. The built-in address is
    // worked out even when an override exists, since value_or takes it as an ordinary argument.
    static const QUrl uri = _parseBaseUri().value_or(LauncherBackendConfig::builtInAddress(builtin_hosts::webSite));
    return uri;
}

std::optional<QString> VelmoroWebConfig::_webLanguageSegment(const QString &languageCode)
{
    // Case and separator are evened out first, so "pt_BR" and "pt-br" take the same way through
    // the checks below.
    const QString code = languageCode.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (code == QLatin1String("ua") || code == QLatin1String("uk") || code == QLatin1String("uk-ua"))
        return QStringLiteral("ua");
    if (code == QLatin1String("en") || code == QLatin1String("en-us"))
        return std::nullopt;
    static const QStringList own = {"ru", "kk", "pl", "fr", "de", "es", "tr", "pt", "sl", "sk", "cs", "et"};
    // The region is dropped for the lookup: "pt-br" gives "pt". A code such as "en-gb" gives "en",
    // which is not in the list, so it ends without a segment like any unlisted language.
    const QString primary = code.section(QLatin1Char('-'), 0, 0);
    if (own.contains(primary))
        return primary;
    return std::nullopt;
}

QUrl VelmoroWebConfig::Links::build(const QString &languageCode, const QStringList &pageSegments,
                                    const std::optional<Query> &query) const
{
    QStringList segments;
    // The base may have a path of its own, which stays in front. It is decoded here because every
    // segment is encoded again below, and empty parts are skipped so that a trailing slash does
    // not double.
    for (const QString &segment : base.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(segment);
    if (const auto language = _webLanguageSegment(languageCode))
        segments.append(*language);
    segments.append(pageSegments);
    QByteArray path;
    // With base path "/app/", language "uk" and page "balance" this gives "/app/ua/balance".
    for (const QString &segment : segments)
        path += '/' + QUrl::toPercentEncoding(segment);
    QUrl url = base;
    // The path already holds its percent escapes; the decoded mode would turn each "%" into "%25".
    url.setPath(QString::fromLatin1(path), QUrl::StrictMode);
    if (query) {
        QByteArray encoded;
        for (const auto &[name, value] : *query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += formEncode(name) + '=' + formEncode(value);
        }
        // QUrl leaves "+" in a query as it is, so the form encoding of spaces survives.
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

QUrl VelmoroWebConfig::Links::balance(const QString &languageCode, const QString &packageId) const
{
    Query query = launcherQuery();
    // A blank id leaves the field out instead of sending an empty value.
    if (const QString id = packageId.trimmed(); !id.isEmpty())
        query.append({QStringLiteral("packageId"), id});
    return build(languageCode, {QStringLiteral("balance")}, query);
}

QUrl VelmoroWebConfig::Links::legal(const QString &languageCode, const QString &pageName) const
{
    const QString page = trimSlashes(pageName);
    // An empty name gives the start page of the language. These pages get no launcher field.
    return build(languageCode, page.isEmpty() ? QStringList() : QStringList{page}, std::nullopt);
}

QUrl VelmoroWebConfig::Links::character(const QString &languageCode, bool onboarding, const LauncherUser *user) const
{
    Query query = launcherQuery();
    if (onboarding)
        query.append({QStringLiteral("onboarding"), QStringLiteral("1")});
    appendUserQuery(query, user);
    return build(languageCode, {QStringLiteral("character")}, query);
}

QUrl VelmoroWebConfig::Links::creatorGame(const QString &gameId, const QString &page, const QString &languageCode,
                                          const LauncherUser *user) const
{
    Query query = launcherQuery();
    appendUserQuery(query, user);
    // The game id is a segment of its own, so a slash inside it is encoded and does not split the
    // path.
    return build(languageCode, {QStringLiteral("creator"), QStringLiteral("games"), gameId, page}, query);
}

QUrl VelmoroWebConfig::balanceUri(const QString &languageCode, const QString &packageId)
{
    return links().balance(languageCode, packageId);
}

QUrl VelmoroWebConfig::legalUri(const QString &languageCode, const QString &pageName)
{
    return links().legal(languageCode, pageName);
}

QUrl VelmoroWebConfig::supportUri(const QString &languageCode)
{
    return links().legal(languageCode, QStringLiteral("support"));
}

QUrl VelmoroWebConfig::characterUri(const QString &languageCode, bool onboarding, const LauncherUser *user)
{
    return links().character(languageCode, onboarding, user);
}

QUrl VelmoroWebConfig::creatorGameEditUri(const QString &gameId, const QString &languageCode, const LauncherUser *user)
{
    return links().creatorGame(gameId, QStringLiteral("edit"), languageCode, user);
}

QUrl VelmoroWebConfig::creatorGameVersionsUri(const QString &gameId, const QString &languageCode,
                                              const LauncherUser *user)
{
    return links().creatorGame(gameId, QStringLiteral("versions"), languageCode, user);
}

} // namespace velmoro
