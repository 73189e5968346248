/*
 * Decides which addresses may be contacted and which redirects are followed. prepareRequest() and
 * vetRedirects() work as a pair: the first makes Qt hold a redirect until redirectAllowed() is
 * emitted, the second installs the handler that emits it or reports a refusal. The verdict comes
 * from vetRedirect(), which rests on isAllowed() and isSameOrigin().
 */
#include "core/net/address_policy.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace velmoro::address_policy {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses literal addresses and looks up no names, so a host name other than
    // localhost gives a null address and is not loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    // A missing port equals the scheme's default, so https without a port matches https on port
    // 443. For other schemes -1 stands for no port.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort) == b.port(defaultPort);
}

RedirectVerdict vetRedirect(const QUrl &from, const QUrl &target, int followed)
{
    // A relative target such as "/b" takes its scheme and host from `from`, so it must be resolved
    // before the checks.
    const QUrl next = from.resolved(target);
    if (!isAllowed(next) || !isSameOrigin(from, next))
        return RedirectVerdict::leavesOrigin;
    // `followed` counts earlier hops: with a limit of 3, values 0 to 2 pass and 3 gives tooMany.
    if (followed >= kMaxRedirects)
        return RedirectVerdict::tooMany;
    return RedirectVerdict::follow;
}

QString joinPath(const QString &basePath, const QString &path)
{
    QString joined = basePath;
    // "/api/" with "/v1" and "/api" with "v1" both give "/api/v1"; an empty base gives "/v1".
    if (joined.endsWith(QLatin1Char('/')))
        joined.chop(1);
    if (!path.startsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    return joined + path;
}

QUrl withJoinedPath(const QUrl &base, const QString &path)
{
    QUrl url = base;
    // `path` must come in decoded form, as a percent sign in it is taken literally.
    url.setPath(joinPath(base.path(QUrl::FullyDecoded), path), QUrl::DecodedMode);
    return url;
}

void prepareRequest(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // One more than we follow, so the redirect past the limit reaches vetRedirects().
    request.setMaximumRedirectsAllowed(kMaxRedirects + 1);
    // Tokens travel in the query or body only: no cookies, no cache.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
}

void vetRedirects(QNetworkReply *reply, QObject *context, std::function<void(RedirectVerdict)> refused)
{
    // The origin is the first request's: each hop is compared with it, so a
    // chain cannot walk away one step at a time.
    auto followed = std::make_shared<int>(0);
    // The connection ends with `context`, and the origin is copied now, before a redirect can
    // change the reply's URL.
    QObject::connect(reply, &QNetworkReply::redirected, context,
                     [reply, followed, origin = reply->url(), refused = std::move(refused)](const QUrl &target) {
                         const RedirectVerdict verdict = vetRedirect(origin, target, *followed);
                         if (verdict != RedirectVerdict::follow) {
                             // Without redirectAllowed() Qt does not follow the hop; the reply is
                             // not aborted here.
                             refused(verdict);
                             return;
                         }
                         ++*followed;
                         reply->setProperty("velmoroFollowedRedirects", *followed);
                         emit reply->redirectAllowed();
                     });
}

int followedRedirects(const QNetworkReply *reply)
{
    // An unset property reads as 0, which fits a reply that was never redirected.
    return reply->property("velmoroFollowedRedirects").toInt();
}

} // namespace velmoro::address_policy
