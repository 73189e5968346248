/*
 * Picks the top-up form from the host's width once, at opening, so a form already shown keeps its
 * kind when the window is resized later; without a context widget it completes at once and shows
 * nothing.
 */
#include "ui/screens/wallet/wallet_top_up.h"

#include "ui/screens/wallet/wallet_rules.h"
#include "ui/screens/wallet/wallet_top_up_forms.h"
#include "ui/widgets/adaptive_mobile_route.h"

#include <QPointer>

namespace velmoro {

QCoro::Task<> showOrmelTopUpModal(QWidget *context, SessionController &session)
{
    if (!context)
        co_return;
    QWidget *host = LauncherLayer::hostFor(context);
    if (wallet_rules::usesDialog(host->width())) {
        auto showing = layer::openAndWait(new OrmelTopUpDialog(session, host));
        co_await showing;
        co_return;
    }
    auto route = showAdaptiveMobileRoute(
        context, [&session](QWidget *parent) -> QWidget * { return new OrmelTopUpPage(session, parent); });
    co_await route;
}

} // namespace velmoro
