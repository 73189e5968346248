/*
 * Opens the top-up form over the window that holds `context` and finishes when it closes. The
 * host's width decides between a dialog layer and a full page route; both are awaited through the
 * layer's closed notice. `session` is held by reference and must outlive the form.
 */
#include "ui/pages/wallet_top_up.h"

#include "ui/pages/wallet_route.h"
#include "ui/pages/wallet_rules.h"
#include "ui/pages/wallet_top_up_forms.h"

#include <QPointer>

namespace velmoro {

QCoro::Task<> showOrmelTopUpModal(QWidget *context, SessionController &session)
{
    if (!context)
        co_return;
    QWidget *host = WalletOverlayLayer::hostFor(context);
    if (wallet_rules::usesDialog(host->width())) {
        auto *dialog = new OrmelTopUpDialog(session, host);
        auto closed = WalletOverlayLayer::untilClosed(dialog);
        dialog->present();
        co_await closed;
        co_return;
    }
    auto route = showAdaptiveMobileRoute(
        context, [&session](QWidget *parent) -> QWidget * { return new OrmelTopUpPage(session, parent); });
    co_await route;
}

QCoro::Task<> showAdaptiveMobileRoute(QWidget *context, std::function<QWidget *(QWidget *parent)> build)
{
    if (!context)
        co_return;
    auto *route = new AdaptiveMobileRoute(WalletOverlayLayer::hostFor(context), build);
    // QCoro tasks start running when called, so the notice is in place before the layer is shown.
    auto closed = WalletOverlayLayer::untilClosed(route);
    route->present();
    co_await closed;
}

// True only when this call closed the route; a null widget, no route around it or a repeated call
// gives false.
bool closeAdaptiveMobileRoute(QWidget *inside)
{
    AdaptiveMobileRoute *route = inside ? AdaptiveMobileRoute::of(inside) : nullptr;
    if (!route || route->dismissed())
        return false;
    route->dismiss();
    return true;
}

} // namespace velmoro
