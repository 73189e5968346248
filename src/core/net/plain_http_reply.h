#pragma once
// File GETs over plain http (loopback only, by the address policy), read in
// blocks. Qt reads the head of a plain-socket reply one byte per system call,
// which for thousands of small files costs more than the files themselves.
// The reply is a QNetworkReply, so the download code treats both alike: the
// same signals (redirects too, vetted by address_policy::vetRedirects), the
// read-buffer bound, abort. Connections are kept for reuse per manager, in
// the manager's thread.

#include <QNetworkReply>
#include <QString>

class QNetworkAccessManager;
class QNetworkRequest;

namespace velmoro::plain_http {

// A head past either bound is refused as too large to read.
inline constexpr qsizetype kMaxHeadBytes = 64 * 1024;
inline constexpr int kMaxHeaderFields = 100;

// Starts a GET of `request` (an http address) on a connection kept by `network`.
QNetworkReply *get(QNetworkAccessManager &network, const QNetworkRequest &request);

// The reply ended because its head passed the bounds above.
bool headTooLarge(const QNetworkReply *reply);

} // namespace velmoro::plain_http
