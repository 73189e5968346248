#pragma once
// The character page's rules, apart from any widget: which area sizes reach the
// web page and how, what the page's handler calls mean, which documents may
// use the handler, and the address as the player may see it.

#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmoro::character_page {

// The handler the character web page calls to tell the launcher it is done.
inline constexpr const char *handlerName = "VelmoroCharacterFlow";
// The query parameter that carries the player's access token.
inline constexpr const char *accessTokenParameter = "launcherAccessToken";

// Finite and above zero in both directions.
bool isUsableSize(const QSizeF &size);
// A size to send: forced, nothing sent yet, or 1 logical pixel or more away from the last one in either direction.
bool shouldSendSize(const std::optional<QSizeF> &lastSent, const QSizeF &size, bool force);
// Sets the two CSS properties on the root element in whole pixels, then fires "resize" on the window.
QString sizeScript(const QSizeF &size);

// The action in the handler's arguments (the JSON text of the list the page passed); only the first counts.
QString actionFromArguments(const QString &argumentsJson);
// "done" and "skip", exactly, close the page.
bool closesPage(const QString &action);

// Same scheme, host and port (the scheme's default port when none is written).
bool sameOrigin(const QUrl &a, const QUrl &b);
// The address without its access token, for showing and for handing outside.
QUrl withoutAccessToken(const QUrl &url);

} // namespace velmoro::character_page
