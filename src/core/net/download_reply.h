#pragma once
// File GETs over HTTP/1.1, on a reader of our own, in blocks. Qt reads a
// reply head one byte per call (a system call each on a plain socket), hops
// to a thread of its own for every reply and sets a read bound only once the
// request has started; for thousands of small files that costs more than the
// files. The reply is a QNetworkReply, so the download code treats it as Qt's:
// the same signals (redirects too, vetted by address_policy::vetRedirects),
// the read-buffer bound, abort. Connections (TLS ones verified as Qt's are)
// are kept for reuse per manager, in the manager's thread.

#include <QNetworkReply>
#include <QString>

class QNetworkAccessManager;
class QNetworkRequest;

namespace velmoro::download_reply {

// A head past either bound is refused as too large to read.
inline constexpr qsizetype kMaxHeadBytes = 64 * 1024;
inline constexpr int kMaxHeaderFields = 100;

// Starts a GET of `request` (an http or https address) on a connection kept by `network`.
QNetworkReply *get(QNetworkAccessManager &network, const QNetworkRequest &request);

// The reply ended because its head passed the bounds above.
bool headTooLarge(const QNetworkReply *reply);

} // namespace velmoro::download_reply
