// Profile, settings, e-mail binding, password, friends and invitations of
// the signed-in player.
//
// Every load remembers whom it began for (user id and sign-in generation)
// and stores nothing once that player is gone: a late answer must never land
// in the state of a signed-out session or of the next player.
#include "core/state/session_controller.h"

#include "core/backend/auth_api.h"
#include "core/backend/users_api.h"
#include "core/state/backend_clients.h"
#include "core/state/state_error.h"

#include <QRegularExpression>

#include <exception>

namespace velmoro {

// Helpers sit in a named namespace: the library is unity-built.
namespace session_profile {
namespace {

using GameTitles = QHash<QString, QString>;

// Game id -> title of the catalogue as it is now; the first game of an id wins.
GameTitles gameTitlesOf(const QList<LauncherGamePtr> &games)
{
    GameTitles titles;
    for (const LauncherGamePtr &game : games) {
        if (game && !titles.contains(game->id()))
            titles.insert(game->id(), game->title());
    }
    return titles;
}

// A game missing from the catalogue keeps the title the presence had.
LauncherFriendPresence withGameTitle(const LauncherFriendPresence &presence, const GameTitles &titles)
{
    // An empty id is never looked up, so a catalogue entry with an empty id cannot lend its title
    // to such a presence.
    if (presence.gameId().isEmpty())
        return presence;
    const auto found = titles.constFind(presence.gameId());
    return found == titles.constEnd() ? presence : presence.copyWith(*found);
}

LauncherFriend withGameTitle(const LauncherFriend &person, const GameTitles &titles)
{
    // A friend without a presence is returned as is; nothing is made up for them.
    if (!person.presence())
        return person;
    return person.copyWith(withGameTitle(*person.presence(), titles));
}

QList<LauncherFriend> withGameTitles(const QList<LauncherFriend> &people, const GameTitles &titles)
{
    QList<LauncherFriend> result;
    result.reserve(people.size());
    for (const LauncherFriend &person : people)
        result.append(withGameTitle(person, titles));
    return result;
}

// The profile's friends with the presence the presence map gives for each of them.
QList<LauncherFriend> withPresence(const QList<LauncherFriend> &people, const UsersApi::FriendPresenceMap &presence,
                                   const GameTitles &titles)
{
    QList<LauncherFriend> result;
    result.reserve(people.size());
    for (const LauncherFriend &person : people) {
        const auto found = presence.find(person.userId());
        // The map is keyed by user id. A friend it does not mention keeps the presence they came
        // with, and that presence's title is not looked up again here.
        result.append(found == presence.end() ? person : person.copyWith(withGameTitle(found->second, titles)));
    }
    return result;
}

// Needs no request: the login and display name come from the sign-in record and the remaining
// fields keep their defaults. loadUserProfile falls back on it when the read failed and no profile
// is held yet.
LauncherUserProfilePtr minimalProfileOf(const LauncherUser &user)
{
    LauncherUserProfile::Fields fields;
    fields.userId = user.userId();
    fields.login = user.login();
    fields.realName = user.displayName();
    fields.isMyAccount = true;
    return std::make_shared<const LauncherUserProfile>(std::move(fields));
}

// The same player is still signed in within the same sign-in.
bool isSamePlayer(const std::optional<LauncherUser> &user, const Generation &userGeneration, const QString &userId,
                  Generation::Ticket session)
{
    // The id alone is not enough: if the same player signs out and in again, the id matches, but a
    // ticket taken at generation 4 is no longer current once the generation has moved to 5.
    return user && user->userId() == userId && userGeneration.isCurrent(session);
}

QString failureTextOf(const std::exception_ptr &error)
{
    // Handlers are tried in order, so the project's own error type gives its message before the
    // general standard case reads what() as UTF-8. The pointer must not be null, because
    // rethrowing a null one is undefined behaviour; finishProfileCall tests for that first.
    try {
        std::rethrow_exception(error);
    } catch (const VelmoroError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// The account service's failures carry their own texts; unavailability reads
// as the technical-problems text in the interface language.
QString accountFailureTextOf(const std::exception_ptr &error, const AppStrings &strings)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthException &e) {
        return e.kind() == AuthFailureKind::serviceUnavailable ? strings.technicalProblems() : e.message();
    } catch (...) {
        // Inside this handler the current exception is the one just rethrown from `error`, so a
        // failure that is not an AuthException gets the general text.
        return failureTextOf(std::current_exception());
    }
}

// Reports the first broken rule only, in the order login length, login characters, real name,
// status. A login of 3 to 15 characters passes the length test: "ab" stops there, while "ab-c"
// gets past it and fails on the hyphen. The login has to arrive trimmed, also because `$` in the
// pattern matches before a final newline. Lengths are counted in UTF-16 units, so a character
// outside the basic plane counts as two.
std::optional<QString> profileSettingsError(const QString &trimmedLogin, const LauncherProfileSettings &settings,
                                            const AppStrings &strings)
{
    static const QRegularExpression allowedLogin(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (trimmedLogin.size() < 3 || trimmedLogin.size() > 15)
        return strings.profileLoginError();
    if (!allowedLogin.match(trimmedLogin).hasMatch())
        return strings.profileLoginAllowedError();
    if (settings.realName().size() > 30)
        return strings.profileRealNameError();
    if (settings.status().size() > 150)
        return strings.profileStatusError();
    return std::nullopt;
}

// The request's own status does not matter to the session.
QCoro::Task<> sendFriendRequestTask(UsersApi &api, QString userId, LauncherUser user)
{
    // Waits for the request and drops its result, which gives the plain Task<> that
    // runFriendAction takes. An exception still passes through to the runner. The id and the user
    // are taken by value, so they live in this coroutine's frame until the answer is in.
    auto sending = api.sendFriendRequest(std::move(userId), std::move(user));
    co_await sending;
}

} // namespace
} // namespace session_profile

// ---- profile -------------------------------------------------------------------

QCoro::Task<> SessionController::loadUserProfile()
{
    // Reads in three stages: profile with settings, then privacy, then friend presence. Each stage
    // stores what it got before the next begins, so a later failure leaves the earlier results in
    // place. Nothing here notifies; callers such as refreshUserProfile do that once their own
    // steps are done.
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return;
    // A copy, because m_user can be reset or replaced while a request is waiting.
    const LauncherUser user = *m_user;
    // Reads the current generation without advancing it, so that starting a load does not make the
    // player's other calls stale.
    const Generation::Ticket session = m_userGeneration.value();
    const auto current = [&] {
        return alive && session_profile::isSamePlayer(m_user, m_userGeneration, user.userId(), session);
    };
    UsersApi &users = m_services.clients.users();

    bool profileRead = false;
    // The profile is stored before the settings are asked for. If only the settings request fails,
    // the new profile stays, but profileRead remains false and the load ends before privacy and
    // presence.
    try {
        auto fetchingProfile = users.fetchProfile(user.userId(), user);
        auto profile = co_await fetchingProfile;
        if (!current())
            co_return;
        m_profile = std::make_shared<const LauncherUserProfile>(std::move(profile));
        auto fetchingSettings = users.fetchSettingsInfo(user);
        auto settings = co_await fetchingSettings;
        if (!current())
            co_return;
        m_profileSettings = std::move(settings);
        profileRead = true;
    } catch (...) {}
    if (!current())
        co_return;
    if (!profileRead) {
        // A profile from an earlier load is worth more than the minimal one, so it is replaced
        // only when there is none. m_user can be dereferenced because current() has just held and
        // nothing was awaited since.
        if (!m_profile)
            m_profile = session_profile::minimalProfileOf(*m_user);
        co_return;
    }

    std::optional<LauncherPrivacySettings> privacy;
    try {
        auto fetchingPrivacy = users.fetchPrivacySettings(user);
        privacy = co_await fetchingPrivacy;
    } catch (...) {}
    if (!current())
        co_return;
    // Unreadable: the defaults when none were loaded, and the load ends here.
    if (!privacy) {
        if (!m_privacySettings)
            m_privacySettings = LauncherPrivacySettings();
        co_return;
    }
    m_privacySettings = std::move(privacy);

    std::optional<UsersApi::FriendPresenceMap> presence;
    try {
        auto fetchingPresence = users.fetchFriendPresence(user);
        presence = co_await fetchingPresence;
    } catch (...) {
        // Friends are shown without presence.
    }
    if (!current())
        co_return;
    if (presence && m_profile && !m_profile->friends().isEmpty()) {
        // Titles are taken after the last wait, so they follow the catalogue as it is now and not
        // as it was when the load began.
        const auto titles = session_profile::gameTitlesOf(m_games);
        // The profile is shared and const, so a changed copy takes its place; a holder of the old
        // pointer keeps seeing the old, unchanged object.
        m_profile = std::make_shared<const LauncherUserProfile>(
            m_profile->copyWith(session_profile::withPresence(m_profile->friends(), *presence, titles)));
    }

    if (m_profile) {
        // An empty login or name in the profile does not wipe the one from sign-in: with an empty
        // profile login and a user login of "nova", "nova" stays. Only the record changes here and
        // not the user generation, so this does not make the player's running loads stale.
        const QString login = m_profile->login().isEmpty() ? m_user->login() : m_profile->login();
        const QString name = m_profile->displayName();
        m_user = m_user->copyWith(name.isEmpty() ? m_user->displayName() : name, std::nullopt, login);
    }
}

QCoro::Task<> SessionController::refreshUserProfile()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    // The order matters: loadFriends copies its list into m_profile, so it has to run after the
    // profile was read, or the profile load would put its own friends back over it. Only disposal
    // is checked between the steps, because each load checks for itself whether a player is signed
    // in.
    auto profile = loadUserProfile();
    co_await profile;
    if (!alive)
        co_return;
    auto friends = loadFriends(false);
    co_await friends;
    if (!alive)
        co_return;
    auto binding = loadEmailBinding();
    co_await binding;
    if (!alive)
        co_return;
    // The wallet load is started and not awaited, so the notification below does not wait for the
    // balance.
    startDetached(m_walletModeration->loadWalletBalance(), QStringLiteral("wallet balance load"));
    notify();
}

// The shared ending of the account operations; a null `failure` means success. The text is set
// before busy goes off, so whoever reacts to the flag already finds the message. Callers check
// that the controller is alive before they come here.
bool SessionController::finishProfileCall(const std::exception_ptr &failure)
{
    if (failure)
        m_errorMessage = session_profile::accountFailureTextOf(failure, strings());
    setBusy(false);
    return !failure;
}

QCoro::Task<bool> SessionController::updateProfileSettings(LauncherProfileSettings settings)
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return false;
    const LauncherUser user = *m_user;
    const Generation::Ticket session = m_userGeneration.value();
    // The trimmed login is both what is checked and what is sent: " nova " is tested and saved as
    // "nova". The real name and the status go out as typed.
    const QString login = settings.login().trimmed();
    m_errorMessage.reset();
    setBusy(true);

    // Busy is already on, so this early way out has to turn it off again. No request has been made
    // at this point.
    if (const auto invalid = session_profile::profileSettingsError(login, settings, strings())) {
        m_errorMessage = *invalid;
        setBusy(false);
        co_return false;
    }

    std::exception_ptr failure;
    try {
        auto saving = m_services.clients.users().saveSettingsInfo(settings.copyWith(login), user);
        auto saved = co_await saving;
        if (!alive)
            co_return false;
        if (session_profile::isSamePlayer(m_user, m_userGeneration, user.userId(), session)) {
            m_profileSettings = std::move(saved);
            // The full reload carries a new login or name into m_profile and m_user, which the
            // saved settings alone would not do. loadUserProfile catches its own request failures,
            // so a failed reload does not turn a completed save into an error.
            auto reload = loadUserProfile();
            co_await reload;
            if (!alive)
                co_return false;
        }
        m_successMessage = strings().profileSaved();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    co_return finishProfileCall(failure);
}

QCoro::Task<bool> SessionController::updatePrivacySettings(LauncherPrivacySettings settings)
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return false;
    const LauncherUser user = *m_user;
    const Generation::Ticket session = m_userGeneration.value();
    m_errorMessage.reset();
    setBusy(true);

    std::exception_ptr failure;
    try {
        auto saving = m_services.clients.users().savePrivacySettings(std::move(settings), user);
        auto saved = co_await saving;
        if (!alive)
            co_return false;
        // What is kept is the service's answer and not the values sent, so anything the service
        // adjusted shows up. Privacy has no copy in the profile or the user record here, so no
        // reload follows.
        if (session_profile::isSamePlayer(m_user, m_userGeneration, user.userId(), session))
            m_privacySettings = std::move(saved);
        m_successMessage = strings().privacySaved();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    co_return finishProfileCall(failure);
}

QCoro::Task<bool> SessionController::uploadProfileImageBytes(QByteArray jpegBytes, ProfileImageTarget target)
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return false;
    const LauncherUser user = *m_user;
    const Generation::Ticket session = m_userGeneration.value();
    m_errorMessage.reset();
    setBusy(true);

    std::exception_ptr failure;
    try {
        auto uploading = m_services.clients.users().uploadProfileImageBytes(std::move(jpegBytes), target, user);
        co_await uploading;
        if (!alive)
            co_return false;
        if (session_profile::isSamePlayer(m_user, m_userGeneration, user.userId(), session)) {
            // The upload's own result is not used, so the profile is read again to pick up the
            // changed image. As with the settings, a reload that cannot be read does not undo the
            // success.
            auto reload = loadUserProfile();
            co_await reload;
            if (!alive)
                co_return false;
        }
        m_successMessage = target == ProfileImageTarget::avatar ? strings().avatarUpdated() : strings().headerUpdated();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    co_return finishProfileCall(failure);
}

// ---- e-mail and password ------------------------------------------------------------

QCoro::Task<> SessionController::loadEmailBinding()
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return;
    const LauncherUser user = *m_user;
    const Generation::Ticket session = m_userGeneration.value();
    std::optional<LauncherEmailBinding> binding;
    try {
        auto fetching = m_services.clients.auth().fetchEmailBinding(user);
        binding = co_await fetching;
    } catch (...) {
        // A failed read is silent: the earlier binding and the user's e-mail stay as they were,
        // and no error text is set.
        co_return;
    }
    if (!alive || !session_profile::isSamePlayer(m_user, m_userGeneration, user.userId(), session))
        co_return;
    // Copied and not moved, because the binding is read again just below. It holds a value here,
    // since a failed request has already returned.
    m_emailBinding = binding;
    // An empty address in the binding does not erase the one in the user record.
    if (!binding->email().isEmpty())
        m_user = m_user->copyWith(std::nullopt, binding->email());
}

QCoro::Task<> SessionController::refreshEmailBinding()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    // loadEmailBinding stores its result without telling listeners, so this wrapper adds the
    // notification. It comes after a failed read as well.
    auto loading = loadEmailBinding();
    co_await loading;
    if (!alive)
        co_return;
    notify();
}

QCoro::Task<bool> SessionController::sendEmailBinding(QString email)
{
    auto alive = keepAlive();
    if (!alive)
        co_return false;
    // Unlike the profile updates above, which answer false silently, a signed-out call here also
    // tells the player that the session expired.
    if (!m_user) {
        m_errorMessage = strings().sessionExpired();
        notify();
        co_return false;
    }
    const LauncherUser user = *m_user;
    const Generation::Ticket session = m_userGeneration.value();
    m_errorMessage.reset();
    m_successMessage.reset();
    setBusy(true);

    std::exception_ptr failure;
    try {
        auto sending = m_services.clients.auth().sendEmailBinding(std::move(email), user);
        const LauncherEmailBindSendResult sent = co_await sending;
        if (!alive)
            co_return false;
        if (session_profile::isSamePlayer(m_user, m_userGeneration, user.userId(), session)) {
            // The send result only picks the message below; the binding the session holds comes
            // from this fresh read.
            auto reload = loadEmailBinding();
            co_await reload;
            if (!alive)
                co_return false;
        }
        m_successMessage = sent.requiresOldAndNewConfirmation() ? strings().emailConfirmationSentForChange()
                                                                : strings().emailConfirmationSent();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    co_return finishProfileCall(failure);
}

// The passwords go to the account service and the credential store only;
// nothing here logs them or puts them into a text.
QCoro::Task<bool> SessionController::changePassword(QString newPassword, QString currentPassword)
{
    auto alive = keepAlive();
    if (!alive)
        co_return false;
    if (!m_user) {
        m_errorMessage = strings().sessionExpired();
        notify();
        co_return false;
    }
    const LauncherUser user = *m_user;
    const Generation::Ticket session = m_userGeneration.value();
    m_errorMessage.reset();
    m_successMessage.reset();
    setBusy(true);

    std::exception_ptr failure;
    try {
        // The new password is passed as a copy because it is needed again for the saved
        // credentials. The current one is used nowhere else and can be moved.
        auto changing = m_services.clients.auth().changePassword(newPassword, std::move(currentPassword), user);
        co_await changing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    // Returns before the credentials are touched, so a refused change leaves the old saved
    // password in place.
    if (failure)
        co_return finishProfileCall(failure);
    // Saved again only for the player still signed in: after a sign-out this
    // would write the ended session back into the store.
    if (session_profile::isSamePlayer(m_user, m_userGeneration, user.userId(), session)) {
        // The saved login is kept so that the next sign-in uses the same identifier as before. The
        // user's login takes its place when nothing is saved or the saved login is empty.
        const QString savedLogin = m_savedCredentials ? m_savedCredentials->login() : QString();
        const QString identifier = savedLogin.isEmpty() ? m_user->login() : savedLogin;
        try {
            auto saving = saveCredentials(identifier, std::move(newPassword), *m_user);
            co_await saving;
        } catch (...) {
            // The password did change; a store that cannot be written only loses the saved sign-in.
        }
        if (!alive)
            co_return false;
    }
    m_successMessage = strings().passwordChanged();
    setBusy(false);
    co_return true;
}

// ---- friends -----------------------------------------------------------------------

QCoro::Task<> SessionController::loadFriends(bool showLoader)
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return;
    const LauncherUser user = *m_user;
    const Generation::Ticket session = m_userGeneration.value();
    // Taking a new ticket makes every earlier friends load stale, including one for the same
    // player.
    const Generation::Ticket ticket = m_friendsGeneration.next();
    // Only a load with the loader notifies, and only at its start. The end of a load is left to
    // the caller, so that refreshUserProfile and runFriendAction can notify once for all their
    // changes.
    if (showLoader) {
        m_friendsLoading = true;
        notify();
    }

    std::optional<LauncherFriendsSnapshot> snapshot;
    try {
        auto fetching = m_services.clients.users().fetchFriends(user);
        snapshot = co_await fetching;
    } catch (...) {}
    // Only the newest load may store, report and end the loader.
    if (!alive || !m_friendsGeneration.isCurrent(ticket))
        co_return;
    // The ticket check above comes first and the player check only guards the data, so the newest
    // load ends the loader even when the player has changed. If load 1 showed the loader and a
    // silent load 2 overtakes it, load 1 returns above without touching anything and load 2 clears
    // the flag.
    if (session_profile::isSamePlayer(m_user, m_userGeneration, user.userId(), session)) {
        if (snapshot) {
            const auto titles = session_profile::gameTitlesOf(m_games);
            m_friends = LauncherFriendsSnapshot(session_profile::withGameTitles(snapshot->friends(), titles),
                                                session_profile::withGameTitles(snapshot->incoming(), titles),
                                                session_profile::withGameTitles(snapshot->outgoing(), titles));
            // The profile carries its own friend list, so it gets the same one and the two do not
            // disagree.
            if (m_profile)
                m_profile = std::make_shared<const LauncherUserProfile>(m_profile->copyWith(m_friends.friends()));
            m_friendsError.reset();
        } else {
            // The last snapshot stays; only the error text is added beside it.
            m_friendsError = strings().friendsLoadFailed();
        }
    }
    m_friendsLoading = false;
}

QCoro::Task<> SessionController::refreshFriends(bool silent)
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return;
    // The parameter is the reverse of the loader flag: a silent refresh runs without the loader
    // and its first notification.
    auto loading = loadFriends(!silent);
    co_await loading;
    if (!alive)
        co_return;
    notify();
}

// Runs one friend operation and settles its outcome. `action` is called only after the signed-in
// check, which is what lets the callers' lambdas dereference m_user. As a by-value parameter it
// lives in the coroutine frame, so its captures last until the request has finished.
QCoro::Task<bool> SessionController::runFriendAction(std::function<QCoro::Task<>()> action, QString successText)
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return false;
    const QString userId = m_user->userId();
    const Generation::Ticket session = m_userGeneration.value();
    bool succeeded = false;
    try {
        // The call itself stands inside the try, so an action that throws before it returns a task
        // counts as a failed request too.
        auto running = action();
        co_await running;
        succeeded = true;
    } catch (...) {}
    // The outcome belongs to the player who asked; after a sign-out it is nobody's.
    if (!alive || !session_profile::isSamePlayer(m_user, m_userGeneration, userId, session))
        co_return false;
    if (succeeded) {
        m_successMessage = std::move(successText);
        // Cleared before the reload and not after it, because loadFriends may set this field again
        // when the new list cannot be read.
        m_friendsError.reset();
        auto reload = loadFriends(false);
        co_await reload;
        if (!alive)
            co_return true;
    } else {
        // The same text goes to the friends error and to the session's general message.
        const QString failed = strings().friendActionFailed();
        m_friendsError = failed;
        m_errorMessage = failed;
    }
    notify();
    co_return succeeded;
}

// Each action reads the user record when it runs (inside the runner, after
// its signed-in check), so it always acts as the player signed in then.
QCoro::Task<bool>
SessionController::runFriendRequestAction(std::optional<qint64> requestId,
                                          std::function<QCoro::Task<>(qint64, const LauncherUser &)> call,
                                          QString successText)
{
    auto alive = keepAlive();
    // A friend entry without a request id cannot be answered: the result is false, with no request
    // and no message.
    if (!alive || !requestId)
        co_return false;
    // The id and the call are captured by value, since the closure is stored and run inside
    // another coroutine.
    auto running = runFriendAction([this, id = *requestId, call = std::move(call)] { return call(id, *m_user); },
                                   std::move(successText));
    const bool succeeded = co_await running;
    co_return succeeded;
}

QCoro::Task<bool> SessionController::acceptFriendRequest(LauncherFriend request)
{
    // This function is not a coroutine: the request id and the success text are taken now, so the
    // text is in the language in use when the player asked, even if it changes before the answer.
    return runFriendRequestAction(
        request.requestId(),
        [this](qint64 id, const LauncherUser &user) {
            return m_services.clients.users().acceptFriendRequest(id, user);
        },
        strings().friendRequestAccepted());
}

QCoro::Task<bool> SessionController::declineFriendRequest(LauncherFriend request)
{
    return runFriendRequestAction(
        request.requestId(),
        [this](qint64 id, const LauncherUser &user) {
            return m_services.clients.users().declineFriendRequest(id, user);
        },
        strings().friendRequestDeclined());
}

QCoro::Task<bool> SessionController::cancelFriendRequest(LauncherFriend request)
{
    // Goes to the runner directly, without requiring an id. The service gets both the optional
    // request id and the user id, so an entry without a request id is still sent.
    const std::optional<qint64> requestId = request.requestId();
    const QString userId = request.userId();
    return runFriendAction(
        [this, requestId, userId] {
            return m_services.clients.users().cancelFriendRequest(requestId, userId, *m_user);
        },
        strings().friendRequestCancelled());
}

QCoro::Task<bool> SessionController::removeFriend(QString userId)
{
    return runFriendAction([this, userId] { return m_services.clients.users().removeFriend(userId, *m_user); },
                           strings().friendRemoved());
}

QCoro::Task<bool> SessionController::sendFriendRequest(QString userId)
{
    // The wrapper task is needed because the runner takes only operations without a result.
    return runFriendAction(
        [this, userId] { return session_profile::sendFriendRequestTask(m_services.clients.users(), userId, *m_user); },
        strings().friendRequestSent());
}

QCoro::Task<QList<LauncherFriend>> SessionController::searchPlayers(QString query)
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return QList<LauncherFriend>();
    const LauncherUser user = *m_user;
    const Generation::Ticket session = m_userGeneration.value();
    std::optional<QList<LauncherFriend>> found;
    try {
        auto searching = m_services.clients.users().searchPlayers(std::move(query), user);
        found = co_await searching;
    } catch (...) {}
    // A found list changes no session state and goes straight to the caller.
    if (found)
        co_return *found;
    if (alive && session_profile::isSamePlayer(m_user, m_userGeneration, user.userId(), session)) {
        // A failed search also ends in an empty list, so only this error text tells it apart from
        // a search that matched nobody.
        m_friendsError = strings().friendsLoadFailed();
        notify();
    }
    co_return QList<LauncherFriend>();
}

int SessionController::incomingFriendRequests() const
{
    // Counts the snapshot held now and asks for nothing, so it changes only when a friends load
    // stores a new one or the list is dropped.
    return int(m_friends.incoming().size());
}

// ---- invitations and other players -----------------------------------------------------

QCoro::Task<LauncherFriendInvite> SessionController::createFriendInvite()
{
    auto alive = keepAlive();
    // Without a player there is no link to return, so this operation throws where the friend
    // actions answer false. The caller meets the exception when it awaits the task.
    if (!alive || !m_user)
        throw StateError(strings().sessionExpired());
    const LauncherUser user = *m_user;
    const Generation::Ticket session = m_userGeneration.value();
    std::optional<LauncherFriendInvite> invite;
    std::exception_ptr failure;
    try {
        auto creating = m_services.clients.users().createFriendInvite(user);
        invite = co_await creating;
    } catch (...) {
        failure = std::current_exception();
    }
    // A link of a player who signed out meanwhile is not left for the next one.
    const bool samePlayer = alive && session_profile::isSamePlayer(m_user, m_userGeneration, user.userId(), session);
    if (failure) {
        // The error is recorded for the screens first and then passed on, so a caller has to
        // handle the exception even though a text is already shown.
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
    // The link is returned even when it was not stored. It holds a value here, since a failure was
    // rethrown above.
    co_return *invite;
}

QCoro::Task<LauncherFriendInvitePreview> SessionController::previewFriendInvite(QString token)
{
    // Needs no sign-in and changes no state.
    auto alive = keepAlive();
    auto previewing = m_services.clients.users().previewFriendInvite(std::move(token));
    auto preview = co_await previewing;
    co_return preview;
}

QCoro::Task<LauncherUserProfile> SessionController::fetchUserProfile(QString userId)
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        throw StateError(strings().sessionExpired());
    // Another player's profile goes only to the caller and never into m_profile. A failed request
    // throws to the caller and sets no message.
    auto fetching = m_services.clients.users().fetchProfile(std::move(userId), *m_user);
    auto profile = co_await fetching;
    co_return profile;
}

QCoro::Task<bool> SessionController::redeemFriendInvite(QString token)
{
    auto alive = keepAlive();
    if (!alive)
        co_return false;
    if (!m_user) {
        // Signed out, the token is kept for later and the answer is false: false here means not
        // redeemed yet and need not mean refused.
        queueFriendInvite(token);
        co_return false;
    }
    const QString userId = m_user->userId();
    const Generation::Ticket session = m_userGeneration.value();
    std::optional<QString> status;
    try {
        // The token is passed without a move because it is compared with the queued one
        // afterwards.
        auto redeeming = m_services.clients.users().redeemFriendInvite(token, *m_user);
        status = co_await redeeming;
    } catch (...) {}
    if (!alive || !session_profile::isSamePlayer(m_user, m_userGeneration, userId, session))
        co_return false;
    if (status) {
        // An invitation queued while this one was redeemed stays for the player.
        if (m_pendingFriendInviteToken == token.trimmed())
            m_pendingFriendInviteToken.reset();
        // Both outcomes count as success: "already_friends" shows the friends title, and any other
        // status reads as a request sent.
        m_successMessage =
            *status == QLatin1String("already_friends") ? strings().navFriends() : strings().friendRequestSent();
        auto reload = loadFriends(false);
        co_await reload;
        if (!alive)
            co_return true;
    } else {
        m_errorMessage = strings().inviteInvalid();
    }
    notify();
    co_return status.has_value();
}

void SessionController::queueFriendInvite(const QString &token)
{
    const QString trimmed = token.trimmed();
    // A blank token is ignored, and repeating the queued one does not notify again: after " abc ",
    // a second "abc" changes nothing. A different token replaces the first, as only one is held.
    if (trimmed.isEmpty() || m_pendingFriendInviteToken == trimmed)
        return;
    m_pendingFriendInviteToken = trimmed;
    notify();
}

void SessionController::clearPendingFriendInvite()
{
    // With nothing queued there is no change, so listeners are not woken.
    if (!m_pendingFriendInviteToken)
        return;
    m_pendingFriendInviteToken.reset();
    notify();
}

} // namespace velmoro
