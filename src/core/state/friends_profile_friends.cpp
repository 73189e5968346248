// Friends, friend requests, player search and friend invitations of the
// signed-in player; friends' presence names its game after the catalogue.
#include "core/state/friends_profile_controller.h"

#include "core/backend/users_api.h"
#include "core/state/backend_clients.h"
#include "core/state/session_controller.h"
#include "core/state/state_error.h"

#include <exception>

namespace velmoro {

// Helpers sit in a named namespace: the library is unity-built.
namespace friends_profile_friends {
namespace {

using GameTitles = QHash<QString, QString>;

// Game id -> title of the catalogue as it is now; the first game of an id wins.
GameTitles gameTitlesOf(const QList<LauncherGamePtr> &games)
{
    GameTitles titles;
    for (const LauncherGamePtr &game : games) {
        // QHash::insert would overwrite the value of a known id, so the contains test is what
        // keeps the first: games "7: A" and "7: B" give "7" the title "A". Null entries of the
        // catalogue are skipped.
        if (game && !titles.contains(game->id()))
            titles.insert(game->id(), game->title());
    }
    return titles;
}

// A game missing from the catalogue keeps the title the presence had.
LauncherFriendPresence withGameTitle(const LauncherFriendPresence &presence, const GameTitles &titles)
{
    // A presence without a game id is returned untouched, so it cannot pick up the title of a
    // catalogue entry whose id happens to be empty.
    if (presence.gameId().isEmpty())
        return presence;
    const auto found = titles.constFind(presence.gameId());
    return found == titles.constEnd() ? presence : presence.copyWith(*found);
}

LauncherFriend withGameTitle(const LauncherFriend &person, const GameTitles &titles)
{
    // The presence is dereferenced below, so a person without one has to leave here.
    if (!person.presence())
        return person;
    return person.copyWith(withGameTitle(*person.presence(), titles));
}

// Keeps the order and the number of people; only the game title inside a presence can differ from
// the input.
QList<LauncherFriend> withGameTitles(const QList<LauncherFriend> &people, const GameTitles &titles)
{
    QList<LauncherFriend> result;
    result.reserve(people.size());
    for (const LauncherFriend &person : people)
        result.append(withGameTitle(person, titles));
    return result;
}

LauncherFriendsSnapshot withGameTitles(const LauncherFriendsSnapshot &snapshot, const GameTitles &titles)
{
    // The three lists have the same type and are told apart by position alone: friends, incoming,
    // outgoing. A swapped pair would still compile.
    return LauncherFriendsSnapshot(withGameTitles(snapshot.friends(), titles),
                                   withGameTitles(snapshot.incoming(), titles),
                                   withGameTitles(snapshot.outgoing(), titles));
}

// The profile's friends with the presence the presence map gives for each of them.
QList<LauncherFriend> withPresence(const QList<LauncherFriend> &people, const UsersApi::FriendPresenceMap &presence,
                                   const GameTitles &titles)
{
    QList<LauncherFriend> result;
    result.reserve(people.size());
    for (const LauncherFriend &person : people) {
        // Friends are matched by user id. One the map does not mention stays as it was, old
        // presence included; one it does mention takes the map's presence, with the catalogue's
        // title put in.
        const auto found = presence.find(person.userId());
        result.append(found == presence.end() ? person : person.copyWith(withGameTitle(found->second, titles)));
    }
    return result;
}

// The request's own status does not matter to the session.
QCoro::Task<> sendFriendRequestTask(UsersApi &api, QString userId, LauncherUser user)
{
    // Awaits the request and drops its result, which gives the plain Task<> that runFriendAction
    // expects. An exception still passes through the co_await, so a failed request is seen as one.
    // The id and the user are taken by value because the coroutine needs them after its caller's
    // expression has ended.
    auto sending = api.sendFriendRequest(std::move(userId), std::move(user));
    co_await sending;
}

} // namespace
} // namespace friends_profile_friends

// ---- friends -----------------------------------------------------------------------

QCoro::Task<> FriendsProfileController::readFriendPresence(const SignedInCall &call)
{
    // Stays empty when the fetch throws, which keeps a failed fetch apart from an answer that
    // holds no presences.
    std::optional<UsersApi::FriendPresenceMap> presence;
    try {
        auto fetchingPresence = m_clients.users().fetchFriendPresence(call.user());
        presence = co_await fetchingPresence;
    } catch (...) {
        // Friends are shown without presence.
    }
    if (!call)
        co_return;
    // The profile is read after the wait, not before it, so the presence goes onto the friends it
    // has now. The profile object is const and gets replaced as a whole: whoever still holds the
    // old pointer keeps an unchanged profile. Telling listeners is left to the caller.
    if (presence && m_profile && !m_profile->friends().isEmpty()) {
        const auto gameTitles = friends_profile_friends::gameTitlesOf(session().games());
        m_profile = std::make_shared<const LauncherUserProfile>(
            m_profile->copyWith(friends_profile_friends::withPresence(m_profile->friends(), *presence, gameTitles)));
    }
}

QCoro::Task<> FriendsProfileController::loadFriends(bool showLoader)
{
    auto call = beginSignedInCall();
    if (!call)
        co_return;
    // Taking a ticket makes the earlier ones stale. If load A waits while load B begins, A's
    // answer is dropped whether it arrives before or after B's. The ticket is taken after the
    // sign-in test, so a call refused there does not cancel a load under way.
    const Generation::Ticket ticket = m_friendsGeneration.next();
    if (showLoader) {
        m_friendsLoading = true;
        notify();
    }

    std::optional<LauncherFriendsSnapshot> snapshot;
    try {
        auto fetching = m_clients.users().fetchFriends(call.user());
        snapshot = co_await fetching;
    } catch (...) {}
    // Only the newest load may store, report and end the loader.
    if (!call.alive() || !m_friendsGeneration.isCurrent(ticket))
        co_return;
    // A changed player skips the storing but not the end of the loader below.
    if (call) {
        if (snapshot) {
            m_friends = friends_profile_friends::withGameTitles(
                *snapshot, friends_profile_friends::gameTitlesOf(session().games()));
            // The profile carries its own copy of the friends; it is replaced together with the
            // snapshot so that both show the same list.
            if (m_profile)
                m_profile = std::make_shared<const LauncherUserProfile>(m_profile->copyWith(m_friends.friends()));
            m_friendsError.reset();
        } else {
            // A failed load sets the text and leaves the previous snapshot in place.
            m_friendsError = strings().friendsLoadFailed();
        }
    }
    // Cleared by silent loads too: one that overtook a load with a loader has to end that loader,
    // because the older load returned above without touching it. No notification is sent here, so
    // callers notify once the load is over.
    m_friendsLoading = false;
}

QCoro::Task<> FriendsProfileController::refreshFriends(bool silent)
{
    auto call = beginSignedInCall();
    if (!call)
        co_return;
    auto loading = loadFriends(!silent);
    co_await loading;
    // Being alive is enough here: the load may have ended the loader even though the player has
    // changed, and listeners need to hear of that.
    if (!call.alive())
        co_return;
    notify();
}

// Turns a throwing request into a yes or no answer. The action is a by-value parameter, so it and
// whatever it captured live in this coroutine's frame until the request has finished.
QCoro::Task<bool> FriendsProfileController::runFriendAction(std::function<QCoro::Task<>(const LauncherUser &)> action,
                                                            QString successText)
{
    auto call = beginSignedInCall();
    if (!call)
        co_return false;
    bool succeeded = false;
    try {
        auto running = action(call.user());
        co_await running;
        succeeded = true;
    } catch (...) {}
    // The outcome belongs to the player who asked; after a sign-out it is nobody's.
    if (!call)
        co_return false;
    if (!succeeded) {
        const QString failed = strings().friendActionFailed();
        m_friendsError = failed;
        co_return fail(call, failed);
    }
    // Reset before the reload, since a reload that fails sets its own text, which must remain.
    m_friendsError.reset();
    auto finishing = finishFriendAction(call, std::move(successText));
    co_return co_await finishing;
}

// Also ends redeemFriendInvite. The call is taken by reference, so the caller has to keep it until
// this task is done; both callers do so by awaiting it in their own frame.
QCoro::Task<bool> FriendsProfileController::finishFriendAction(const SignedInCall &call, QString successText)
{
    setSuccessMessage(std::move(successText));
    auto reload = loadFriends(false);
    co_await reload;
    // A silent load does not notify, so this tells listeners of the reloaded list.
    if (call.alive())
        notify();
    // True even when the reload failed: the action itself had already gone through.
    co_return true;
}

QCoro::Task<bool>
FriendsProfileController::runFriendRequestAction(std::optional<qint64> requestId,
                                                 std::function<QCoro::Task<>(qint64, const LauncherUser &)> send,
                                                 QString successText)
{
    auto alive = keepAlive();
    // Without an id the answer is a silent false, with no message and no notification.
    if (!alive || !requestId)
        co_return false;
    auto running =
        runFriendAction([id = *requestId, send = std::move(send)](const LauncherUser &user) { return send(id, user); },
                        std::move(successText));
    const bool succeeded = co_await running;
    co_return succeeded;
}

// Not a coroutine: it returns the task at once and its own parameters end with it, so the id is
// handed on by value.
QCoro::Task<bool> FriendsProfileController::acceptFriendRequest(LauncherFriend request)
{
    return runFriendRequestAction(
        request.requestId(),
        [this](qint64 id, const LauncherUser &user) { return m_clients.users().acceptFriendRequest(id, user); },
        strings().friendRequestAccepted());
}

QCoro::Task<bool> FriendsProfileController::declineFriendRequest(LauncherFriend request)
{
    return runFriendRequestAction(
        request.requestId(),
        [this](qint64 id, const LauncherUser &user) { return m_clients.users().declineFriendRequest(id, user); },
        strings().friendRequestDeclined());
}

// Goes straight to runFriendAction, since a missing request id does not stop a cancellation: the
// user id is sent along with it. Both are copied out first because `request` is gone once this
// function has returned its task.
QCoro::Task<bool> FriendsProfileController::cancelFriendRequest(LauncherFriend request)
{
    const std::optional<qint64> requestId = request.requestId();
    const QString userId = request.userId();
    return runFriendAction(
        [this, requestId, userId](const LauncherUser &user) {
            return m_clients.users().cancelFriendRequest(requestId, userId, user);
        },
        strings().friendRequestCancelled());
}

QCoro::Task<bool> FriendsProfileController::removeFriend(QString userId)
{
    return runFriendAction(
        [this, userId](const LauncherUser &user) { return m_clients.users().removeFriend(userId, user); },
        strings().friendRemoved());
}

QCoro::Task<bool> FriendsProfileController::sendFriendRequest(QString userId)
{
    return runFriendAction(
        [this, userId](const LauncherUser &user) {
            return friends_profile_friends::sendFriendRequestTask(m_clients.users(), userId, user);
        },
        strings().friendRequestSent());
}

// The matches are returned and not stored. An empty list can mean no match, no signed-in player or
// a failure; a failure also sets the friends error while the player is still the same.
QCoro::Task<QList<LauncherFriend>> FriendsProfileController::searchPlayers(QString query)
{
    auto call = beginSignedInCall();
    if (!call)
        co_return QList<LauncherFriend>();
    std::optional<QList<LauncherFriend>> found;
    try {
        auto searching = m_clients.users().searchPlayers(std::move(query), call.user());
        found = co_await searching;
    } catch (...) {}
    // No check of the player is needed for a result that touches no state.
    if (found)
        co_return *found;
    if (call) {
        m_friendsError = strings().friendsLoadFailed();
        notify();
    }
    co_return QList<LauncherFriend>();
}

int FriendsProfileController::incomingFriendRequests() const
{
    return int(m_friends.incoming().size());
}

// ---- invitations and other players -----------------------------------------------------

QCoro::Task<LauncherFriendInvite> FriendsProfileController::createFriendInvite()
{
    // The exceptions of this coroutine reach the caller when it awaits the task, not when it makes
    // the call.
    auto call = beginSignedInCall();
    if (!call)
        throw StateError(strings().sessionExpired());
    std::optional<LauncherFriendInvite> invite;
    std::exception_ptr failure;
    try {
        auto creating = m_clients.users().createFriendInvite(call.user());
        invite = co_await creating;
    } catch (...) {
        failure = std::current_exception();
    }
    // A link of a player who signed out meanwhile is not left for the next one.
    const bool samePlayer = call.current();
    // The exception was kept so that the error text is set and announced before it travels on to
    // the caller.
    if (failure) {
        if (samePlayer) {
            m_friendsError = strings().friendActionFailed();
            notify();
        }
        std::rethrow_exception(failure);
    }
    if (samePlayer) {
        m_friendInvite = invite;
        m_friendsError.reset();
        notify();
    }
    // Set whenever no failure was caught. The caller gets the link even if the player has changed
    // meanwhile; just the storing is skipped.
    co_return *invite;
}

QCoro::Task<LauncherFriendInvitePreview> FriendsProfileController::previewFriendInvite(QString token)
{
    // Needs no sign-in and changes no state.
    auto alive = keepAlive();
    auto previewing = m_clients.users().previewFriendInvite(std::move(token));
    auto preview = co_await previewing;
    co_return preview;
}

QCoro::Task<LauncherUserProfile> FriendsProfileController::fetchUserProfile(QString userId)
{
    auto call = beginSignedInCall();
    if (!call)
        throw StateError(strings().sessionExpired());
    // The result goes to the caller alone and m_profile stays as it is, so nothing is checked
    // after the wait. A failed request throws through to the caller.
    auto fetching = m_clients.users().fetchProfile(std::move(userId), call.user());
    auto profile = co_await fetching;
    co_return profile;
}

QCoro::Task<bool> FriendsProfileController::redeemFriendInvite(QString token)
{
    auto call = beginSignedInCall();
    // Tested apart from the sign-in, because queueing the token below writes to the controller and
    // notifies.
    if (!call.alive())
        co_return false;
    if (!call.beganSignedIn()) {
        // The answer is false although the token is kept: nothing has been redeemed yet.
        queueFriendInvite(token);
        co_return false;
    }
    std::optional<QString> status;
    try {
        auto redeeming = m_clients.users().redeemFriendInvite(token, call.user());
        status = co_await redeeming;
    } catch (...) {}
    if (!call)
        co_return false;
    if (!status)
        co_return fail(call, strings().inviteInvalid());
    // An invitation queued while this one was redeemed stays for the player.
    if (m_pendingFriendInviteToken == token.trimmed())
        m_pendingFriendInviteToken.reset();
    // "already_friends" counts as a success as well, but no request went out, so another text is
    // shown.
    auto finishing = finishFriendAction(
        call, *status == QLatin1String("already_friends") ? strings().navFriends() : strings().friendRequestSent());
    co_return co_await finishing;
}

void FriendsProfileController::queueFriendInvite(const QString &token)
{
    const QString trimmed = token.trimmed();
    // " abc " is kept as "abc", and queueing "abc" again changes and announces nothing. A blank
    // token leaves an earlier one in place.
    if (trimmed.isEmpty() || m_pendingFriendInviteToken == trimmed)
        return;
    m_pendingFriendInviteToken = trimmed;
    notify();
}

void FriendsProfileController::clearPendingFriendInvite()
{
    // Listeners are told only when there was a token to drop.
    if (!m_pendingFriendInviteToken)
        return;
    m_pendingFriendInviteToken.reset();
    notify();
}

} // namespace velmoro
