// Game invitations and the review launch: both end in the launch road.

#include "core/state/game_launch_controller.h"

#include "core/backend/launcher_api.h"
#include "core/backend/moderation_api.h"
#include "core/startup/startup_diagnostics.h"
#include "core/state/backend_clients.h"
#include "core/state/moderation_texts.h"
#include "core/state/session_controller.h"
#include "core/state/wallet_moderation_controller.h"

#include <exception>
#include <utility>

namespace velmoro {

namespace {

// The one text of an expired invitation; it has no other language form.
const QString kLaunchInviteExpired = QStringLiteral("Приглашение уже истекло.");
// Thrown and caught inside the acceptance below, where it becomes the text shown when even a
// reload did not bring the game.
const QString kLaunchInvitedGameUnavailable = QStringLiteral("Invited game is unavailable.");
// An invitation known only by its id has no expiry of its own, so it is given ten minutes, 600
// seconds, from the session's current time.
constexpr qint64 kLaunchInviteByIdLifetimeSeconds = 600;

// Skips null entries and answers null when no game has the id, which the caller takes as the sign
// to reload.
LauncherGamePtr launchInvitedGame(const QList<LauncherGamePtr> &games, const QString &id)
{
    for (const LauncherGamePtr &game : games) {
        if (game && game->id() == id)
            return game;
    }
    return nullptr;
}

} // namespace

void GameLaunchController::takeUpPendingGameInvite()
{
    if (m_pendingGameInviteId)
        startDetached(acceptGameInviteById(*m_pendingGameInviteId), QStringLiteral("pending game invite"));
}

// Trims the id and ignores a blank one. A signed-out player's id is stored, replacing one already
// waiting; otherwise it is wrapped in an invitation and sent down the common road.
QCoro::Task<> GameLaunchController::acceptGameInviteById(QString inviteId)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const QString id = inviteId.trimmed();
    if (id.isEmpty())
        co_return;
    if (!signedInUser()) {
        // Taken up by the launcher data load after the next sign-in.
        m_pendingGameInviteId = id;
        co_return;
    }
    // Forgotten before the acceptance, which may load the launcher data: that load takes up a
    // waiting invitation and would otherwise accept this one again. The id was passed by value, so
    // the reset does not touch it. A failed acceptance is not repeated at the next load.
    m_pendingGameInviteId.reset();
    MessengerGameInvite::Fields fields;
    fields.inviteId = id;
    fields.expiresAt = session().now().addSecs(kLaunchInviteByIdLifetimeSeconds);
    auto accepting = acceptGameInvite(MessengerGameInvite(std::move(fields)));
    co_await accepting;
}

// Accepts at the backend first, then finds the game locally and launches it on the server the
// answer names.
QCoro::Task<> GameLaunchController::acceptGameInvite(MessengerGameInvite invite)
{
    // The invitation is accepted for this sign-in; an answer that lands after a
    // sign-out (or another player's sign-in) must neither launch nor leave a text.
    auto call = beginSignedInCall();
    if (!call.alive())
        co_return;
    // Expiry is tested before the sign-in, so an expired invitation is reported as such to a
    // signed-out player too.
    if (invite.isExpiredAt(session().now())) {
        fail(call, kLaunchInviteExpired);
        co_return;
    }
    if (!call.beganSignedIn()) {
        fail(call, strings().sessionExpired());
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto accepting = m_clients.launcher().acceptGameInvite(invite.inviteId(), call.user());
        const LauncherAcceptedGameInvite accepted = co_await accepting;
        if (!call)
            co_return;
        LauncherGamePtr game = launchInvitedGame(session().games(), accepted.gameId());
        if (!game) {
            // The catalogue in memory may lack the invited game, so it is loaded once more before
            // the search is given up.
            auto loading = session().loadLauncherData();
            co_await loading;
            if (!call)
                co_return;
            game = launchInvitedGame(session().games(), accepted.gameId());
        }
        if (!game)
            throw LauncherApiException(kLaunchInvitedGameUnavailable);
        LaunchOptions options;
        // Server, instance and request id come from the backend's answer, not from the invitation,
        // and steer the launch to the place that was accepted.
        options.preferredServerId = accepted.serverId();
        options.preferredInstance = int(accepted.instance());
        options.preferredRequestId = accepted.requestId();
        auto launching = launchGameWith(std::move(game), std::move(options));
        co_await launching; // a world-type request is not asked for here
    } catch (...) {
        failure = std::current_exception();
    }
    // Shown only while the same sign-in holds; after a sign-out the failure is dropped.
    if (failure && call)
        fail(call, StartupDiagnostics::describeException(failure));
}

// ---- review launch ------------------------------------------------------------------

QString GameLaunchController::moderationConnectFailureMessage(const LauncherApiException &error) const
{
    const QString &code = error.message();
    if (code == QLatin1String("MODERATION_ACCESS_DENIED"))
        return strings().moderationAccessDenied();
    if (code == QLatin1String("MODERATION_REVIEW_UNAVAILABLE"))
        return strings().moderationReviewUnavailable();
    if (code == QLatin1String("MODERATION_SNAPSHOT_UNAVAILABLE"))
        return strings().moderationSnapshotUnavailable();
    return code;
}

// Checks the right to moderate, the reference, the snapshot and the sign-in in that order, and the
// first that fails gives the message. Then it fetches a launch descriptor and joins the ordinary
// launch road. A result asking for a world type goes back to the caller.
QCoro::Task<std::optional<LauncherWorldGenerationRequest>>
GameLaunchController::launchModerationReview(ModerationReview review, std::optional<QString> requestId,
                                             std::optional<QString> worldType)
{
    auto call = beginSignedInCall();
    if (!call.alive())
        co_return std::nullopt;
    const AppStrings texts = strings();
    std::optional<QString> refused;
    if (!session().walletModeration().canModerate())
        refused = texts.moderationAccessDenied();
    else if (!review.hasValidReference())
        refused = texts.moderationVersionUnavailable();
    else if (review.snapshotAvailable() == false) // absent counts as available
        refused = texts.moderationSnapshotUnavailable();
    else if (!call.beganSignedIn())
        refused = texts.sessionExpired();
    if (refused) {
        fail(call, *refused);
        co_return std::nullopt;
    }
    std::optional<ModerationLaunchDescriptor> descriptor;
    std::optional<QString> failure;
    try {
        auto fetching = m_clients.moderation().fetchLaunch(review, call.user());
        descriptor = co_await fetching;
    } catch (const ModerationApiException &error) {
        // Only the moderation service's own error becomes a text here; another exception leaves
        // the coroutine and reaches whoever awaits it.
        failure = moderationFailureText(error, texts);
    }
    // A player who signed out (or another one, or a new session) meanwhile starts nothing.
    if (!call || signedInUser()->accessToken() != call.user().accessToken())
        co_return std::nullopt;
    if (failure) {
        fail(call, *failure);
        co_return std::nullopt;
    }
    const LauncherGameVersion listed = review.toLauncherVersion();
    LaunchOptions options;
    // The version id comes from the descriptor just fetched, while name, description, status and
    // date are those of the review. The descriptor has a value here, because a failed fetch has
    // returned above.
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
    // Built from the review itself, so the game need not be in the player's catalogue.
    auto game = std::make_shared<const LauncherGame>(review.toLauncherGame());
    auto launching = launchGameWith(std::move(game), std::move(options));
    auto result = co_await launching;
    co_return result;
}

} // namespace velmoro
