/*
 * Checks an outside address before passing it to the platform's opener, so an empty or malformed
 * one throws the StateError without the opener being called.
 */
#include "ui/screens/wallet/wallet_links.h"

#include "core/state/state_error.h"
#include "platform/url_opener.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace velmoro::wallet_links {

QCoro::Task<> openExternalUri(QUrl uri)
{
    auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn;
    const QString text = uri.toString(QUrl::FullyEncoded);
    if (uri.isEmpty() || !uri.isValid() || !platform::urlOpener().openExternal(uri))
        throw StateError(QStringLiteral("Unable to open ") + text);
}

} // namespace velmoro::wallet_links
