/*
 * Holds the wallet and moderation state of the signed-in player and fills it from the backend
 * clients. A request for a player starts with beginSignedInCall, whose result carries the user
 * through the wait and afterwards tells whether the controller lives and the sign-in still stands.
 * Top-up packages need no player and are guarded by the session's user era instead. Refreshes of
 * the moderation queue also take a ticket from m_moderationGeneration, so that a newer refresh or
 * a sign-out makes older answers void.
 */
#include "core/state/wallet_moderation_controller.h"

#include "core/backend/moderation_api.h"
#include "core/backend/payments_api.h"
#include "core/net/address_policy.h"
#include "core/startup/startup_diagnostics.h"
#include "core/state/backend_clients.h"
#include "core/state/moderation_texts.h"
#include "core/state/session_controller.h"
#include "core/state/state_error.h"

#include <algorithm>

namespace velmoro {

// The clients are held by reference and must outlive this controller.
WalletModerationController::WalletModerationController(SessionController &session, BackendClients &clients)
    : SessionFeature(session)
    , m_clients(clients)
{}

// Returns the player's state to its initial values, so the next sign-in starts with nothing of the
// last one. With m_canModerateServer empty, canModerate falls back to the new player's claim.
void WalletModerationController::clearSignedInState()
{
    m_walletBalance.reset();
    m_walletLoading = false;
    m_topUpPackages = {};
    m_topUpError.reset();
    m_moderationItems = {};
    m_moderationLoading = false;
    m_canModerateServer.reset();
    m_moderationError.reset();
    m_moderationPendingCount = 0;
    // Makes the ticket of a refresh still under way stale; otherwise its late answer could write
    // to the state just cleared.
    m_moderationGeneration.advance();
}

// ---- wallet ---------------------------------------------------------------------

QCoro::Task<> WalletModerationController::loadWalletBalance()
{
    auto call = beginSignedInCall();
    if (!call)
        co_return;
    m_walletLoading = true;
    notify();
    std::optional<LauncherWalletBalance> balance;
    // Keeps the exception past the catch block, so that the alive check comes before anything else
    // is done with the outcome.
    std::exception_ptr failure;
    try {
        auto fetching = m_clients.payments().fetchBalance(call.user());
        balance = co_await fetching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!call.alive())
        co_return;
    // On failure the previous balance stays in place and the error goes only to the diagnostics.
    if (failure)
        StartupDiagnostics::recordError(QStringLiteral("Wallet balance request failed"), failure);
    else if (call) // not an answer for an earlier sign-in
        m_walletBalance = balance;
    m_walletLoading = false;
}

QCoro::Task<> WalletModerationController::refreshWalletBalance()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    auto loading = loadWalletBalance();
    co_await loading;
    if (!alive)
        co_return;
    // Announces both the balance and the cleared loading flag, which loadWalletBalance changes
    // silently at its end.
    notify();
}

QCoro::Task<QList<LauncherTopUpPackage>> WalletModerationController::loadTopUpPackages()
{
    auto alive = keepAlive();
    if (!alive)
        co_return {};
    // A copy each time: co_return of a member lvalue would move from it.
    if (!m_topUpPackages.isEmpty())
        co_return QList<LauncherTopUpPackage>(m_topUpPackages);
    // The list is the same for every player, so no one need be signed in, but a
    // sign-out empties it: an answer that lands after one is not kept.
    const quint64 userEra = session().userEra();
    std::optional<QList<LauncherTopUpPackage>> packages;
    std::exception_ptr failure;
    bool offline = false;
    try {
        auto fetching = m_clients.payments().fetchTopUpPackages();
        packages = co_await fetching;
    } catch (const PaymentsApiException &error) {
        offline = error.failure() == PaymentsFailure::network;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || session().userEra() != userEra)
        co_return {};
    // Without packages an exception must have been caught, so `failure` is set in the other
    // branch.
    if (packages) {
        m_topUpPackages = *packages;
        m_topUpError.reset();
    } else {
        const AppStrings texts = strings();
        m_topUpError = offline ? texts.topUpPackagesOffline() : texts.topUpPackagesServiceDown();
        StartupDiagnostics::recordError(QStringLiteral("Top-up packages request failed"), failure);
    }
    notify();
    // Returns what is held now, which after a failure is empty unless an overlapping call
    // succeeded.
    co_return QList<LauncherTopUpPackage>(m_topUpPackages);
}

QUrl WalletModerationController::topUpCheckoutUri(const LauncherTopUpPackage &package) const
{
    // A refused address comes back as an empty QUrl, so callers must check for that before opening
    // it.
    const QUrl uri = m_clients.webLinks().balance(session().languageCode(), package.id());
    // The purchase page is opened in a browser: never on an address the policy refuses.
    if (!address_policy::isAllowed(uri))
        return {};
    return uri;
}

std::optional<StoreProductPrice> WalletModerationController::storePriceFor(const LauncherTopUpPackage &package) const
{
    const std::optional<QString> productId = package.productIdForPlatform();
    if (!productId)
        return std::nullopt;
    const auto found = m_storePrices.constFind(*productId);
    if (found == m_storePrices.constEnd())
        return std::nullopt;
    return *found;
}

// ---- moderation -----------------------------------------------------------------

bool WalletModerationController::canModerate() const
{
    // Tests whether there is an answer, not what it is: a stored false must not fall through to
    // the claim.
    if (m_canModerateServer)
        return *m_canModerateServer;
    const std::optional<LauncherUser> &user = signedInUser();
    return user && user->hasModerationClaim();
}

bool WalletModerationController::holdsSessionOf(const SignedInCall &call) const
{
    // The order matters: `call` is tested first, so the signed-in user is dereferenced only while
    // that sign-in still stands. The token check then rejects an answer fetched with a token since
    // replaced.
    return call && signedInUser()->accessToken() == call.user().accessToken();
}

QCoro::Task<> WalletModerationController::refreshModerationQueue(bool silent)
{
    auto call = beginSignedInCall();
    if (!call)
        co_return;
    const auto ticket = m_moderationGeneration.next();
    m_moderationLoading = true;
    // A silent refresh keeps an earlier error visible while it runs; it goes once the service
    // gives an answer.
    if (!silent)
        m_moderationError.reset();
    notify();
    std::optional<ModerationQueue> queue;
    bool denied = false;
    try {
        auto fetching = m_clients.moderation().fetchPending(call.user());
        queue = co_await fetching;
    } catch (const ModerationApiException &error) {
        denied = error.failure() == ModerationApiFailure::accessDenied;
    } catch (...) {}
    // Leaves the loading flag to whoever made the ticket stale: a newer refresh clears it when
    // done, and clearSignedInState already has.
    if (!call.alive() || !m_moderationGeneration.isCurrent(ticket))
        co_return;
    if (holdsSessionOf(call)) {
        if (queue && queue->canModerate()) {
            QList<ModerationReview> items;
            for (const ModerationReviewPtr &review : queue->reviews()) {
                // Null entries are skipped and do not count towards `listed`.
                if (review)
                    items.append(*review);
            }
            const qint64 listed = items.size();
            m_canModerateServer = true;
            m_moderationItems = items;
            // Takes the larger of the two, as the service may hold more than it sent: 20 listed of
            // 55 give 55, while no total gives 20.
            m_moderationPendingCount = static_cast<int>(std::max(queue->total().value_or(listed), listed));
            m_moderationError.reset();
        } else if (queue || denied) {
            // Reached by an explicit refusal or by a queue without moderation rights; both replace
            // the claim as the basis for canModerate.
            m_canModerateServer = false;
            m_moderationItems = {};
            m_moderationPendingCount = 0;
            m_moderationError.reset();
        } else {
            m_moderationError = strings().moderationLoadFailed();
        }
    }
    // Also runs when the answer was dropped for a changed token, since this is still the latest
    // refresh and nothing else would clear the flag.
    m_moderationLoading = false;
    notify();
}

QCoro::Task<ModerationReview> WalletModerationController::fetchModerationReview(ModerationReview item)
{
    auto call = beginSignedInCall();
    // Taken before the wait, so a failure can be worded later without going back to the
    // controller.
    const AppStrings texts = strings();
    if (!call)
        throw StateError(texts.sessionExpired());
    if (!canModerate())
        throw StateError(texts.moderationAccessDenied());
    std::optional<QString> refusal;
    std::optional<ModerationReview> review;
    try {
        // `item` is a by-value parameter and so lives in the coroutine frame; the caller's own
        // copy may go away during the request.
        auto fetching = m_clients.moderation().fetchReview(item, call.user());
        review = co_await fetching;
    } catch (const ModerationApiException &error) {
        refusal = moderationFailureText(error, texts);
    }
    if (refusal)
        throw StateError(*refusal);
    co_return std::move(*review);
}

} // namespace velmoro
