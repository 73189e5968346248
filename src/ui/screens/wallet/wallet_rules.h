#pragma once
// The top-up's rules without widgets: which form a window gets, which package
// each form recommends, which one is selected, and the texts of prices,
// balance and the Continue button. Table-tested.

#include "core/models/launcher_top_up_package.h"
#include "core/models/launcher_wallet_balance.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmoro {

class SessionController;

namespace wallet_rules {

// Windows at least this wide get the dialog, narrower ones the full page.
inline constexpr int dialogMinWindowWidth = 900;
// The dialog's rows get the wide price pill from this window width on.
inline constexpr int widePricePillMinWidth = 500;
// The dialog recommends the smallest package of at least this many Ormels.
inline constexpr qint64 dialogRecommendedMinAmount = 20;
// The platform's support mailbox, used by the page's support button.
inline constexpr const char *supportMailbox = "support@velmoro.net";

enum class TopUpForm { dialog, page };

bool usesDialog(int windowWidth);

// Over a copy sorted by amount (ties keep the service's order):
// dialog: the first of at least 20 Ormels, else the largest;
// page: the one at index n / 2. "" for an empty list.
QString recommendedId(TopUpForm form, const QList<LauncherTopUpPackage> &packages);

// The first package (in the service's order) with that id.
std::optional<LauncherTopUpPackage> selectedPackage(const QList<LauncherTopUpPackage> &packages,
                                                    const std::optional<QString> &selectedId);

// The selection a drawing settles on: none stays none while there are no
// packages, then becomes the recommended id once; an id is never replaced.
std::optional<QString> settledSelection(TopUpForm form, const std::optional<QString> &selectedId,
                                        const QList<LauncherTopUpPackage> &packages);

// The store's price when the session has one for the package, else "4.99 USD".
QString packagePriceLabel(const SessionController &session, const LauncherTopUpPackage &package);
QString packagePriceLabel(const std::optional<QString> &storePrice, const LauncherTopUpPackage &package);

// "Continue · 4.99 USD".
QString continueLabel(const QString &continueText, const QString &priceLabel);

// The whole balance, or "—" before one is known.
QString balanceNumber(const std::optional<LauncherWalletBalance> &balance);

// The support mail with the purchase subject; the purchase rules page.
QUrl supportMailUri();
QUrl purchaseRulesUri(const QString &languageCode);

} // namespace wallet_rules
} // namespace velmoro
