/*
 * Fetches the player's balance, the top-up packages and the moderation queue from the backend and
 * keeps the answers in the session controller's members. The loads that store something are
 * coroutines that note the state they began in, wait, and then check that the controller is alive
 * and the answer still belongs before they write. The moderation verdict stored by
 * refreshModerationQueue feeds canModerate, which in turn gates fetchModerationReview. Checkout
 * addresses and store prices are worked out on the spot, without a request.
 */
#include "core/state/session_controller.h"

#include "core/backend/moderation_api.h"
#include "core/backend/payments_api.h"
#include "core/net/address_policy.h"
#include "core/startup/startup_diagnostics.h"
#include "core/state/backend_clients.h"
#include "core/state/moderation_texts.h"
#include "core/state/state_error.h"

#include <algorithm>

namespace velmoro {

namespace {

// The same player with the same session as when a load began.
bool walletSameSession(const std::optional<LauncherUser> &now, const LauncherUser &then)
{
    // The token counts as well as the id, so the same player with a new token is another session.
    // A signed-out `now` never matches.
    return now && now->userId() == then.userId() && now->accessToken() == then.accessToken();
}

} // namespace

// ---- wallet ---------------------------------------------------------------------

QCoro::Task<> SessionController::loadWalletBalance()
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return;
    // Copied because m_user can be reset or replaced during the wait; the answer is matched
    // against this id afterwards.
    const QString userId = m_user->userId();
    m_walletLoading = true;
    notify();
    std::optional<LauncherWalletBalance> balance;
    std::exception_ptr failure;
    try {
        auto fetching = m_services.clients.payments().fetchBalance(*m_user);
        balance = co_await fetching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // A failure keeps the last known balance, and an answer for another player is dropped. A new
    // token for the same player does no harm here, so only the id is compared.
    if (failure)
        StartupDiagnostics::recordError(QStringLiteral("Wallet balance request failed"), failure);
    else if (m_user && m_user->userId() == userId)
        m_walletBalance = balance;
    // This change is not announced here: refreshWalletBalance notifies once this load has
    // returned.
    m_walletLoading = false;
}

QCoro::Task<> SessionController::refreshWalletBalance()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    auto loading = loadWalletBalance();
    co_await loading;
    // loadWalletBalance also returns normally when the controller died during its wait, so this
    // must be tested again before notify().
    if (!alive)
        co_return;
    notify();
}

QCoro::Task<QList<LauncherTopUpPackage>> SessionController::loadTopUpPackages()
{
    auto alive = keepAlive();
    if (!alive)
        co_return {};
    // A copy each time: co_return of a member lvalue would move from it.
    if (!m_topUpPackages.isEmpty())
        co_return QList<LauncherTopUpPackage>(m_topUpPackages);
    // The list is the same for every player, but a sign-out empties it:
    // an answer that lands after one is not kept.
    const quint64 userEra = m_userGeneration.value();
    std::optional<QList<LauncherTopUpPackage>> packages;
    std::exception_ptr failure;
    bool offline = false;
    try {
        auto fetching = m_services.clients.payments().fetchTopUpPackages();
        packages = co_await fetching;
    } catch (const PaymentsApiException &error) {
        // Only a network failure gets the offline text; any other failure is shown as the service
        // being down.
        offline = error.failure() == PaymentsFailure::network;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    // The caller gets an empty list here, and m_topUpError stays as it was.
    if (!alive || m_userGeneration.value() != userEra)
        co_return {};
    if (packages) {
        m_topUpPackages = *packages;
        m_topUpError.reset();
    } else {
        const AppStrings texts = strings();
        m_topUpError = offline ? texts.topUpPackagesOffline() : texts.topUpPackagesServiceDown();
        StartupDiagnostics::recordError(QStringLiteral("Top-up packages request failed"), failure);
    }
    notify();
    // After a failure this is empty unless an overlapping call has filled the list. An empty
    // answer does not count as loaded, so the next call asks again.
    co_return QList<LauncherTopUpPackage>(m_topUpPackages);
}

QUrl SessionController::topUpCheckoutUri(const LauncherTopUpPackage &package) const
{
    const QUrl uri = m_services.clients.webLinks().balance(m_languageCode, package.id());
    // The purchase page is opened in a browser: never on an address the policy refuses.
    if (!address_policy::isAllowed(uri))
        return {};
    return uri;
}

std::optional<StoreProductPrice> SessionController::storePriceFor(const LauncherTopUpPackage &package) const
{
    const std::optional<QString> productId = package.productIdForPlatform();
    if (!productId)
        return std::nullopt;
    // An id without an entry gives the same result as a package without an id for this platform:
    // no price.
    const auto found = m_storePrices.constFind(*productId);
    if (found == m_storePrices.constEnd())
        return std::nullopt;
    return *found;
}

// ---- moderation -----------------------------------------------------------------

bool SessionController::canModerate() const
{
    // A stored answer wins even when it is false and the sign-in's claim says yes.
    if (m_canModerateServer)
        return *m_canModerateServer;
    return m_user && m_user->hasModerationClaim();
}

QString SessionController::moderationFailureMessage(const ModerationApiException &error) const
{
    return moderationFailureText(error, strings());
}

QCoro::Task<> SessionController::refreshModerationQueue(bool silent)
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return;
    const LauncherUser user = *m_user;
    // When refreshes overlap, only the one holding the latest ticket may write its result.
    const auto ticket = m_moderationGeneration.next();
    m_moderationLoading = true;
    if (!silent)
        m_moderationError.reset();
    notify();
    std::optional<ModerationQueue> queue;
    bool denied = false;
    try {
        auto fetching = m_services.clients.moderation().fetchPending(user);
        queue = co_await fetching;
    } catch (const ModerationApiException &error) {
        denied = error.failure() == ModerationApiFailure::accessDenied;
    } catch (...) {}
    // A superseded refresh leaves m_moderationLoading alone, because the newer one is still
    // running and will clear it.
    if (!alive || !m_moderationGeneration.isCurrent(ticket))
        co_return;
    // An answer (or a refusal) for another session says nothing about this one.
    if (walletSameSession(m_user, user)) {
        if (queue && queue->canModerate()) {
            QList<ModerationReview> items;
            for (const ModerationReviewPtr &review : queue->reviews()) {
                if (review)
                    items.append(*review);
            }
            const qint64 listed = items.size();
            m_canModerateServer = true;
            m_moderationItems = items;
            // The count is never below what is listed: 3 items with a total of 40 give 40, while a
            // total of 2 or none gives 3.
            m_moderationPendingCount = static_cast<int>(std::max(queue->total().value_or(listed), listed));
            m_moderationError.reset();
        } else if (queue || denied) {
            // A refusal and a queue that says the player may not moderate end alike: the list is
            // emptied and no error is shown.
            m_canModerateServer = false;
            m_moderationItems = {};
            m_moderationPendingCount = 0;
            m_moderationError.reset();
        } else {
            // Other failures say nothing about the player's rights, so the old items, count and
            // verdict stay. The error is set even for a silent refresh.
            m_moderationError = strings().moderationLoadFailed();
        }
    }
    m_moderationLoading = false;
    notify();
}

QCoro::Task<ModerationReview> SessionController::fetchModerationReview(ModerationReview item)
{
    auto alive = keepAlive();
    const AppStrings texts = strings();
    if (!alive || !m_user)
        throw StateError(texts.sessionExpired());
    if (!canModerate())
        throw StateError(texts.moderationAccessDenied());
    // After the wait only locals and the by-value `item` are used, all held in the coroutine
    // frame, so no second alive check is needed.
    const LauncherUser user = *m_user;
    std::optional<QString> refusal;
    std::optional<ModerationReview> review;
    try {
        auto fetching = m_services.clients.moderation().fetchReview(item, user);
        review = co_await fetching;
    } catch (const ModerationApiException &error) {
        refusal = moderationFailureText(error, texts);
    }
    if (refusal)
        throw StateError(*refusal);
    // The review is set by now: a ModerationApiException has become a StateError above, and any
    // other exception has already left the coroutine.
    co_return std::move(*review);
}

} // namespace velmoro
