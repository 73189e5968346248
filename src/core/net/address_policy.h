#pragma once
// Where the launcher may talk to, one rule for every request and download:
// https, or plain http to a loopback host only. Redirects stay on the origin
// they started from (scheme, host and port), at most five of them. Also the
// one path joiner and the one user agent of every client.

#include <QString>
#include <QUrl>

class QNetworkReply;
class QNetworkRequest;
class QObject;

#include <functional>

namespace velmoro::address_policy {

inline constexpr const char *kUserAgent = "VelmoroLauncher/1.0";
inline constexpr int kMaxRedirects = 5;

// "localhost" in any case, 127.0.0.0/8 and ::1.
bool isLoopbackHost(const QString &host);
// https with a host, or http to a loopback host.
bool isAllowed(const QUrl &url);
// Same scheme, host and port (default ports filled in).
bool isSameOrigin(const QUrl &a, const QUrl &b);

enum class RedirectVerdict { follow, leavesOrigin, tooMany };
// `target` may be relative to `from`; `followed` counts the redirects taken before this one.
RedirectVerdict vetRedirect(const QUrl &from, const QUrl &target, int followed);

// The base path without one trailing "/", "/" unless `path` begins with one, then `path`.
QString joinPath(const QString &basePath, const QString &path);
// `base` with its path replaced by the joined path (decoded text).
QUrl withJoinedPath(const QUrl &base, const QString &path);

// Redirects are left to vetRedirects(); no cookies or cache for our requests.
void prepareRequest(QNetworkRequest &request);

// Follows each redirect of `reply` that vetRedirect() allows; for any other it
// calls `refused` (from inside the reply's signal) and follows nothing more.
void vetRedirects(QNetworkReply *reply, QObject *context, std::function<void(RedirectVerdict)> refused);
// How many redirects vetRedirects() let `reply` follow.
int followedRedirects(const QNetworkReply *reply);

} // namespace velmoro::address_policy
