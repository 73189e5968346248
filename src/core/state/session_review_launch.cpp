// Launching a submitted game in review mode: the moderation service's launch
// descriptor, then the usual launch road.
#include "core/state/session_controller.h"

#include "core/backend/moderation_api.h"
#include "core/state/backend_clients.h"
#include "core/state/moderation_texts.h"
#include "core/state/wallet_moderation_controller.h"

namespace velmoro {
namespace {

// The same player with the same session as when the launch began.
bool reviewSameSession(const std::optional<LauncherUser> &now, const LauncherUser &then)
{
    // A signed-out player leaves now empty, which gives false. The token is compared too, so the
    // same player signed in again with a different token counts as another session.
    return now && now->userId() == then.userId() && now->accessToken() == then.accessToken();
}

} // namespace

// Local checks come first, then the descriptor is fetched, and launchGameWith does the rest. A
// refusal or a ModerationApiException ends as m_errorMessage plus an empty result; any other
// exception from the fetch passes to the awaiting caller.
QCoro::Task<std::optional<LauncherWorldGenerationRequest>>
SessionController::launchModerationReview(ModerationReview review, std::optional<QString> requestId,
                                          std::optional<QString> worldType)
{
    auto alive = keepAlive();
    if (!alive)
        co_return std::nullopt;
    const AppStrings texts = strings();
    // The first failing check wins: with neither moderation rights nor a signed-in player, the
    // text is moderationAccessDenied.
    std::optional<QString> refused;
    if (!m_walletModeration->canModerate())
        refused = texts.moderationAccessDenied();
    else if (!review.hasValidReference())
        refused = texts.moderationVersionUnavailable();
    else if (review.snapshotAvailable() == false) // absent counts as available
        refused = texts.moderationSnapshotUnavailable();
    else if (!m_user)
        refused = texts.sessionExpired();
    if (refused) {
        m_errorMessage = refused;
        notify();
        co_return std::nullopt;
    }
    // A copy, because m_user can change while the fetch is suspended, and the session is compared
    // with this one afterwards.
    const LauncherUser user = *m_user;
    std::optional<ModerationLaunchDescriptor> descriptor;
    std::optional<QString> failure;
    try {
        auto fetching = m_services.clients.moderation().fetchLaunch(review, user);
        descriptor = co_await fetching;
    } catch (const ModerationApiException &error) {
        failure = moderationFailureText(error, texts);
    }
    // A player who signed out (or another one) meanwhile starts nothing.
    if (!alive || !reviewSameSession(m_user, user))
        co_return std::nullopt;
    // Tested after the session check, so a player who has left sees no error from the old launch.
    // Past this point descriptor holds a value.
    if (failure) {
        m_errorMessage = failure;
        notify();
        co_return std::nullopt;
    }
    const LauncherGameVersion listed = review.toLauncherVersion();
    LaunchOptions options;
    // Only the id comes from the descriptor; name, description, status and date are those of the
    // reviewed listing.
    options.version = LauncherGameVersion({
        .id = descriptor->gameVersionId(),
        .name = listed.name(),
        .description = listed.description(),
        .status = listed.status(),
        .date = listed.date(),
        .isProduction = false,
    });
    options.worldType = worldType;
    options.requestId = requestId;
    options.moderationReview = review;
    auto game = std::make_shared<const LauncherGame>(review.toLauncherGame());
    auto launching = launchGameWith(std::move(game), std::move(options));
    auto result = co_await launching;
    co_return result;
}

} // namespace velmoro
