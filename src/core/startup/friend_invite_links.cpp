/*
 * Decides whether a link is a friend invitation and pulls its token out. The token is read first,
 * through the general query reader, and only then are scheme, host and path checked, so a link
 * without a usable token is turned away early.
 */
#include "core/startup/friend_invite_links.h"

#include "core/backend/backend_config.h"

#include <QStringList>
#include <QUrlQuery>

namespace velmoro {
namespace {

// The web site's built-in domain, bare and behind "www".
bool isWebSiteHost(const QString &host)
{
    static const QString domain = QUrl(QString::fromLatin1(builtin_hosts::webSite)).host();
    return host.compare(domain, Qt::CaseInsensitive) == 0
           || host.compare(QStringLiteral("www.") + domain, Qt::CaseInsensitive) == 0;
}

bool isFriendsAddPath(const QString &path)
{
    // Blank segments are dropped, so "/de/friends/add/" gives "de", "friends", "add" and matches:
    // only the last two count, whatever stands before them.
    QStringList segments;
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (!segment.trimmed().isEmpty())
            segments.append(segment);
    }
    return segments.size() >= 2 && segments.last().compare(QStringLiteral("add"), Qt::CaseInsensitive) == 0
           && segments.at(segments.size() - 2).compare(QStringLiteral("friends"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> linkQueryParameter(const QUrl &uri, const QString &name)
{
    const QUrlQuery query(uri.query(QUrl::FullyEncoded));
    for (const auto &item : query.queryItems(QUrl::FullyEncoded)) {
        // The query is still encoded here, and '+' becomes a blank before percent-decoding; the
        // other way round, a "%2B" meant as a real plus would turn into a blank too.
        const QString key = QUrl::fromPercentEncoding(item.first.toUtf8().replace('+', ' '));
        if (key == name)
            return QUrl::fromPercentEncoding(item.second.toUtf8().replace('+', ' ')).trimmed();
    }
    return std::nullopt;
}

std::optional<QString> friendInviteTokenFromUri(const QUrl &uri)
{
    const std::optional<QString> token = linkQueryParameter(uri, QStringLiteral("invite"));
    if (!token || token->isEmpty())
        return std::nullopt;
    const QString scheme = uri.scheme().toLower();
    if (scheme == QStringLiteral("velmoro"))
        return uri.host().compare(QStringLiteral("friends"), Qt::CaseInsensitive) == 0 ? token : std::nullopt;
    if ((scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && isWebSiteHost(uri.host())
        && isFriendsAddPath(uri.path()))
        return token;
    return std::nullopt;
}

} // namespace velmoro
