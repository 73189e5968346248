#pragma once
// The signed-in player's wallet (balance, top-up packages and checkout) and
// the moderation queue with its reviews. The session owns it and forwards its
// changes; launching a review is the game launch's.

#include "core/models/launcher_top_up_package.h"
#include "core/models/launcher_wallet_balance.h"
#include "core/models/moderation_review.h"
#include "core/state/generation.h"
#include "core/state/session_feature.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmoro {

class BackendClients;

// A store's price for a top-up package; nothing fills it in the desktop build.
struct StoreProductPrice {
    QString price;
};

class WalletModerationController : public SessionFeature {
    Q_OBJECT
public:
    WalletModerationController(SessionController &session, BackendClients &clients);

    const std::optional<LauncherWalletBalance> &walletBalance() const { return m_walletBalance; }
    bool walletLoading() const { return m_walletLoading; }
    const QList<LauncherTopUpPackage> &topUpPackages() const { return m_topUpPackages; }
    const std::optional<QString> &topUpError() const { return m_topUpError; }
    const QHash<QString, StoreProductPrice> &storePrices() const { return m_storePrices; }
    const QList<ModerationReview> &moderationItems() const { return m_moderationItems; }
    bool moderationLoading() const { return m_moderationLoading; }
    const std::optional<bool> &canModerateServer() const { return m_canModerateServer; }
    const std::optional<QString> &moderationError() const { return m_moderationError; }
    int moderationPendingCount() const { return m_moderationPendingCount; }
    quint64 moderationGeneration() const { return m_moderationGeneration.value(); }

    // ---- wallet ---------------------------------------------------------------------
    QCoro::Task<> refreshWalletBalance();
    // The background load of a sign-in or a profile refresh: fills the balance without notifying.
    QCoro::Task<> loadWalletBalance();
    // The packages once loaded; a failure leaves `topUpError` set.
    QCoro::Task<QList<LauncherTopUpPackage>> loadTopUpPackages();
    // Carries the access token: never log or show it.
    QUrl topUpCheckoutUri(const LauncherTopUpPackage &package) const;
    std::optional<StoreProductPrice> storePriceFor(const LauncherTopUpPackage &package) const;

    // ---- moderation -----------------------------------------------------------------
    // The service's word once it has answered, else the sign-in's claim.
    bool canModerate() const;
    QCoro::Task<> refreshModerationQueue(bool silent = false);
    // Throws StateError with the text the moderation page shows.
    QCoro::Task<ModerationReview> fetchModerationReview(ModerationReview item);

protected:
    void clearSignedInState() override;

private:
    // A moderation answer for another session (or token) says nothing about this one.
    bool holdsSessionOf(const SignedInCall &call) const;

    BackendClients &m_clients;
    std::optional<LauncherWalletBalance> m_walletBalance;
    bool m_walletLoading = false;
    QList<LauncherTopUpPackage> m_topUpPackages;
    std::optional<QString> m_topUpError;
    const QHash<QString, StoreProductPrice> m_storePrices;
    QList<ModerationReview> m_moderationItems;
    bool m_moderationLoading = false;
    std::optional<bool> m_canModerateServer;
    std::optional<QString> m_moderationError;
    int m_moderationPendingCount = 0;
    Generation m_moderationGeneration;
};

} // namespace velmoro
