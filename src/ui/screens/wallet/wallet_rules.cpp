/*
 * Holds the top-up's decisions as plain functions of their arguments, so both forms share them. A
 * form settles its selection once packages arrive, resolves that id back to a package, and builds
 * the price and button texts from it.
 */
#include "ui/screens/wallet/wallet_rules.h"

#include "core/backend/velmoro_web_config.h"
#include "core/state/session_controller.h"

#include <QUrlQuery>

#include <algorithm>
#include <vector>

namespace velmoro::wallet_rules {

bool usesDialog(int windowWidth)
{
    return windowWidth >= dialogMinWindowWidth;
}

QString recommendedId(TopUpForm form, const QList<LauncherTopUpPackage> &packages)
{
    if (packages.isEmpty())
        return {};
    // Sorted by amount through pointers; ties keep the service's order.
    std::vector<const LauncherTopUpPackage *> sorted;
    // The pointers refer to the caller's list, which outlives this call, so no package is copied
    // for sorting.
    sorted.reserve(std::size_t(packages.size()));
    for (const LauncherTopUpPackage &package : packages)
        sorted.push_back(&package);
    std::stable_sort(sorted.begin(), sorted.end(), [](const LauncherTopUpPackage *a, const LauncherTopUpPackage *b) {
        return a->amount() < b->amount();
    });
    // With amounts 10, 20, 50 and 100 the page takes index 4 / 2 = 2, the 50, while the dialog
    // below takes the 20.
    if (form == TopUpForm::page)
        return sorted.at(sorted.size() / 2)->id();
    // Finds the smallest sufficient amount only because the list is sorted. With 5 and 10 nothing
    // reaches 20, and the last one, 10, is used.
    const auto enough = std::find_if(sorted.cbegin(), sorted.cend(), [](const LauncherTopUpPackage *package) {
        return package->amount() >= dialogRecommendedMinAmount;
    });
    return enough != sorted.cend() ? (*enough)->id() : sorted.back()->id();
}

std::optional<LauncherTopUpPackage> selectedPackage(const QList<LauncherTopUpPackage> &packages,
                                                    const std::optional<QString> &selectedId)
{
    if (!selectedId)
        return std::nullopt;
    for (const LauncherTopUpPackage &package : packages)
        if (package.id() == *selectedId)
            return package;
    // An id that is no longer in the list counts as no selection.
    return std::nullopt;
}

std::optional<QString> settledSelection(TopUpForm form, const std::optional<QString> &selectedId,
                                        const QList<LauncherTopUpPackage> &packages)
{
    if (selectedId || packages.isEmpty())
        return selectedId;
    return recommendedId(form, packages);
}

QString packagePriceLabel(const std::optional<QString> &storePrice, const LauncherTopUpPackage &package)
{
    return storePrice ? *storePrice : package.formattedPrice();
}

// Turns the session's store price into the optional text that the other overload takes.
QString packagePriceLabel(const SessionController &session, const LauncherTopUpPackage &package)
{
    const std::optional<StoreProductPrice> store = session.walletModeration().storePriceFor(package);
    return packagePriceLabel(store ? std::optional<QString>(store->price) : std::nullopt, package);
}

QString continueLabel(const QString &continueText, const QString &priceLabel)
{
    return continueText + QStringLiteral(" · ") + priceLabel;
}

QString balanceNumber(const std::optional<LauncherWalletBalance> &balance)
{
    return balance ? QString::number(balance->balance()) : QStringLiteral("—");
}

QUrl supportMailUri()
{
    QUrl uri;
    uri.setScheme(QStringLiteral("mailto"));
    // A mailto address has no host part, so the mailbox goes into the path.
    uri.setPath(QString::fromLatin1(supportMailbox));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("ORMELS purchase"));
    uri.setQuery(query);
    return uri;
}

QUrl purchaseRulesUri(const QString &languageCode)
{
    QUrl uri = VelmoroWebConfig::legalUri(languageCode, QStringLiteral("terms"));
    uri.setFragment(QStringLiteral("payments"));
    return uri;
}

} // namespace velmoro::wallet_rules
