/*
 * Hosts a page in a full-window layer and opens outside addresses. The constructor runs the
 * caller's builder with the route as parent, and a column without margins keeps the page at the
 * route's size. Code inside the page gets back to its route through of(), which walks up the
 * parents.
 */
#include "ui/screens/wallet/wallet_route.h"

#include "core/state/state_error.h"
#include "platform/url_opener.h"
#include "ui/theme/launcher_theme.h"

#include <QCoro/QCoroTimer>

#include <QPalette>
#include <QVBoxLayout>

#include <chrono>

namespace velmoro {

// ---- the narrow form's page route -------------------------------------------------------

AdaptiveMobileRoute::AdaptiveMobileRoute(QWidget *host, const std::function<QWidget *(QWidget *parent)> &build)
    : LauncherLayer(host)
{
    setObjectName(QStringLiteral("adaptive_mobile_route"));
    // A page, not a dialog: opaque, with no scrim.
    setScrimColour(Qt::transparent);
    // A child widget does not fill its background by default; without this the host would show
    // through the page.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(theme::walletPageBackground));
    setPalette(colours);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (build) {
        m_page = build(this);
        if (m_page)
            column->addWidget(m_page);
    }
}

AdaptiveMobileRoute *AdaptiveMobileRoute::of(const QWidget *inside)
{
    for (QWidget *widget = const_cast<QWidget *>(inside); widget; widget = widget->parentWidget())
        if (auto *route = qobject_cast<AdaptiveMobileRoute *>(widget))
            return route;
    return nullptr;
}

// Empty because the column layout already sizes the page.
void AdaptiveMobileRoute::placeContent()
{}

// ---- external addresses ---------------------------------------------------------------------

namespace wallet_links {

// The URL is taken by value because the coroutine still reads it after being suspended.
QCoro::Task<> openExternalUri(QUrl uri)
{
    auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn;
    const QString text = uri.toString(QUrl::FullyEncoded);
    if (uri.isEmpty() || !uri.isValid() || !platform::urlOpener().openExternal(uri))
        throw StateError(QStringLiteral("Unable to open ") + text);
}

} // namespace wallet_links

} // namespace velmoro
