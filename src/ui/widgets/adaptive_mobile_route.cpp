/*
 * Shows a page made by the caller as an opaque layer over its host. showAdaptiveMobileRoute opens
 * the route and suspends until the layer's wait completes; closeAdaptiveMobileRoute climbs from a
 * widget in the page to its route and dismisses it.
 */
#include "ui/widgets/adaptive_mobile_route.h"

#include "ui/theme/launcher_theme.h"

#include <QPalette>
#include <QVBoxLayout>

namespace velmoro {

AdaptiveMobileRoute::AdaptiveMobileRoute(QWidget *host, const std::function<QWidget *(QWidget *parent)> &build)
    : LauncherLayer(host)
{
    setObjectName(QStringLiteral("adaptive_mobile_route"));
    // A page, not a dialog: opaque, with no scrim.
    setScrimColour(Qt::transparent);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(theme::mobilePageBackground));
    setPalette(colours);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (build) {
        // build gets the route as parent while the route is still under construction; a null
        // result leaves it empty.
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

// Nothing to place: the column layout set up in the constructor sizes the page.
void AdaptiveMobileRoute::placeContent()
{}

QCoro::Task<> showAdaptiveMobileRoute(QWidget *context, std::function<QWidget *(QWidget *parent)> build)
{
    if (!context)
        co_return;
    auto showing = layer::openAndWait(new AdaptiveMobileRoute(context, build));
    co_await showing;
}

bool closeAdaptiveMobileRoute(QWidget *inside)
{
    AdaptiveMobileRoute *route = inside ? AdaptiveMobileRoute::of(inside) : nullptr;
    // A repeated close of a route already dismissed also returns false.
    if (!route || route->dismissed())
        return false;
    route->dismiss();
    return true;
}

} // namespace velmoro
