// Saved session, sign-in, registration and sign-out. Passwords and tokens are
// handed to the clients only; nothing here logs them or puts them in a text.

#include "core/state/session_controller.h"

#include "core/backend/auth_api.h"
#include "core/backend/credential_store.h"
#include "core/backend/launcher_api.h"
#include "core/backend/registration_email_api.h"
#include "core/install/launcher_data_store.h"
#include "core/state/backend_clients.h"
#include "core/state/embedded_host_bridge.h"

#include <exception>

namespace velmoro {

namespace {

// How an account step ended, recorded in the handler and acted on after it
// (a handler cannot await).
struct SessionSignInFailure {
    // Set for an AuthException, whose kind and message decide what the player sees; unexpected
    // stands for any other exception, which has no text of its own.
    std::optional<AuthException> auth;
    bool unexpected = false;

    bool any() const { return auth.has_value() || unexpected; }
};

// The saved session as the token check asks for it.
ValidateTokenArgs tokenCheckOf(const SavedCredentials &saved)
{
    // A missing user id or token goes out as an empty string, while login, display name and email
    // are passed on as they are saved.
    ValidateTokenArgs args;
    args.userId = saved.userId().value_or(QString());
    args.accessToken = saved.accessToken().value_or(QString());
    args.login = saved.login();
    args.displayName = saved.displayName();
    args.email = saved.email();
    return args;
}

// The service no longer takes the saved session (as opposed to not answering).
bool isRefusedSession(AuthFailureKind kind)
{
    // Decides in restoreSessionFromToken whether the saved session is dropped. For other kinds,
    // such as serviceUnavailable, it stays saved and only a message is shown.
    return kind == AuthFailureKind::invalidSession || kind == AuthFailureKind::authRejected;
}

} // namespace

// Reads the saved credentials once per controller, then, if asked and nobody is signed in, checks
// their token through restoreSessionFromToken. A failure is held back until the checking flag is
// down and is then rethrown to the caller.
QCoro::Task<> SessionController::restoreSavedCredentials(bool autoSignIn)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    // Decided once, before any await. A successful restore sets m_user, so working the condition
    // out again at the end would give false and leave the checking flag raised.
    const bool check = autoSignIn && !m_user;
    if (check) {
        m_connectionUnavailable = false;
        setCheckingSavedSession(true);
    }
    std::exception_ptr failure;
    try {
        if (!m_credentialsLoaded) {
            // Set before the read: a second call meanwhile does not read again.
            m_credentialsLoaded = true;
            auto reading = m_services.credentialStore.read();
            std::optional<SavedCredentials> saved = co_await reading;
            if (!alive)
                co_return;
            m_savedCredentials = std::move(saved);
            notify();
        }
        // m_user is tested again because a sign-in may have finished while the store was being
        // read.
        if (autoSignIn && !m_user) {
            auto restoring = restoreSessionFromToken();
            co_await restoring;
            if (!alive)
                co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (check)
        setCheckingSavedSession(false);
    if (failure)
        std::rethrow_exception(failure);
}

// Turns the saved token into a signed-in player: validate, set m_user, load the launcher data,
// save the credentials. After each await the ticket is tested, so a newer sign-in or a sign-out
// stops the remaining steps. AuthException and other failures end here as messages and are not
// rethrown.
QCoro::Task<> SessionController::restoreSessionFromToken()
{
    auto alive = keepAlive();
    if (!alive || !m_savedCredentials || !m_savedCredentials->hasSession())
        co_return;
    // A copy, because a sign-in during the awaits can replace m_savedCredentials, and the login
    // and password are needed again for the save.
    const SavedCredentials saved = *m_savedCredentials;
    // Taking a new ticket makes the earlier ones stale, so an older attempt still waiting for its
    // answer no longer writes its player.
    const auto ticket = m_userGeneration.next();
    m_errorMessage.reset();
    setBusy(true);
    SessionSignInFailure failure;
    try {
        auto validating = m_services.clients.auth().validateToken(tokenCheckOf(saved));
        LauncherUser user = co_await validating;
        if (!alive)
            co_return;
        // m_user has to be set before loadLauncherData, which returns at once without a player.
        if (m_userGeneration.isCurrent(ticket)) {
            m_user = std::move(user);
            auto loading = loadLauncherData();
            co_await loading;
            if (!alive)
                co_return;
        }
        // Tested again because the load awaits too; without this, an overtaken restore would write
        // its session over the newer one.
        if (m_userGeneration.isCurrent(ticket)) {
            auto saving = saveCredentials(saved.login(), saved.password(), m_user);
            co_await saving;
            if (!alive)
                co_return;
            m_connectionUnavailable = false;
        }
    } catch (const AuthException &error) {
        failure.auth = error;
    } catch (...) {
        failure.unexpected = true;
    }
    if (!alive)
        co_return;
    // Overtaken by a sign-in or sign-out meanwhile: its outcome is theirs to tell.
    if (failure.any() && m_userGeneration.isCurrent(ticket)) {
        // A refused session is removed from the store and from memory. For any other failure the
        // saved session is kept and only reported.
        if (failure.auth && isRefusedSession(failure.auth->kind())) {
            auto ending = endRefusedSession();
            co_await ending;
            if (!alive)
                co_return;
        } else {
            reportRestoreFailure(failure.auth ? &*failure.auth : nullptr);
        }
    }
    setBusy(false);
}

// Clears the stored session first, then the copy in memory. A failing store is ignored, so the
// player still leaves the signed-in state and is told that the session expired.
QCoro::Task<> SessionController::endRefusedSession()
{
    auto alive = keepAlive();
    // The saved login and password stay for the form; only the session goes.
    try {
        auto clearing = m_services.credentialStore.clearSession();
        co_await clearing;
    } catch (...) {}
    if (!alive)
        co_return;
    if (m_savedCredentials)
        m_savedCredentials = m_savedCredentials->withoutSession();
    clearAuthenticatedState();
    m_errorMessage = strings().sessionExpired();
    notify();
}

// A null error means the failure was not an AuthException and gets the general text. Only an
// unreachable service raises m_connectionUnavailable; a later successful restore lowers it again.
void SessionController::reportRestoreFailure(const AuthException *error)
{
    if (error && error->kind() == AuthFailureKind::serviceUnavailable) {
        m_connectionUnavailable = true;
        m_errorMessage = strings().connectionUnavailableMessage();
    } else if (error) {
        m_errorMessage = error->message();
    } else {
        m_errorMessage = strings().technicalProblems();
    }
}

// Common start of signIn and registerAccount. The new ticket overtakes a restore or an earlier
// attempt still in flight, and the texts of the previous attempt are removed. The ticket must be
// handed to finishAccountAttempt.
Generation::Ticket SessionController::beginAccountAttempt()
{
    const auto ticket = m_userGeneration.next();
    m_errorMessage.reset();
    m_successMessage.reset();
    setBusy(true);
    return ticket;
}

// Common end of signIn and registerAccount. A failure becomes a message only while the ticket is
// current. The result is true only if the steps completed and nothing overtook them: a sign-out
// during the load leaves completed false, so the caller gets false and no message.
QCoro::Task<bool> SessionController::finishAccountAttempt(Generation::Ticket ticket, bool completed,
                                                          std::exception_ptr failure, bool clearOnIncorrectPassword)
{
    auto alive = keepAlive();
    if (!alive)
        co_return false;
    // Overtaken by another sign-in or a sign-out meanwhile: its outcome is theirs to tell.
    if (failure && m_userGeneration.isCurrent(ticket)) {
        // The stored exception is rethrown just to recover its type. The copy outlives the
        // handler, so handleAuthException can be awaited below.
        std::optional<AuthException> auth;
        try {
            std::rethrow_exception(failure);
        } catch (const AuthException &error) {
            auth = error;
        } catch (...) {}
        if (auth) {
            auto handling = handleAuthException(*auth, clearOnIncorrectPassword);
            co_await handling;
            if (!alive)
                co_return false;
        } else {
            m_errorMessage = strings().technicalProblems();
        }
    }
    setBusy(false);
    co_return completed &&m_userGeneration.isCurrent(ticket);
}

// Signs in, loads the launcher data and saves the credentials, in that order, testing the ticket
// before each result is used. Exceptions go to finishAccountAttempt, so the caller gets false and
// a message instead of a throw.
QCoro::Task<bool> SessionController::signIn(QString identifier, QString password)
{
    auto alive = keepAlive();
    if (!alive)
        co_return false;
    const auto ticket = beginAccountAttempt();
    std::exception_ptr failure;
    bool completed = false;
    try {
        auto signingIn = m_services.clients.auth().signIn(identifier, password);
        LauncherUser user = co_await signingIn;
        if (!alive)
            co_return false;
        if (m_userGeneration.isCurrent(ticket)) {
            m_user = std::move(user);
            auto loading = loadLauncherData();
            co_await loading;
            if (!alive)
                co_return false;
        }
        if (m_userGeneration.isCurrent(ticket)) {
            // Saved only after the load, so an exception from loading leaves the previously saved
            // credentials in place.
            auto saving = saveCredentials(identifier, password, m_user);
            co_await saving;
            if (!alive)
                co_return false;
            completed = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    // With true, an incorrect password also deletes the saved credentials.
    auto finishing = finishAccountAttempt(ticket, completed, failure, true);
    const bool signedIn = co_await finishing;
    if (!alive)
        co_return false;
    co_return signedIn;
}

// Follows the same path as signIn, with the registration email as a last step. The account already
// exists on the service once registerAccount there returns, so a later failure here does not undo
// it.
QCoro::Task<bool> SessionController::registerAccount(QString email, QString password, QString login)
{
    auto alive = keepAlive();
    if (!alive)
        co_return false;
    // Name and email lose their outer spaces and the email is lowercased, so "  Max " is
    // registered and saved as "Max". The password is passed on exactly as typed.
    const QString name = login.trimmed();
    const QString address = email.trimmed().toLower();
    const auto ticket = beginAccountAttempt();
    std::exception_ptr failure;
    bool completed = false;
    try {
        auto registering = m_services.clients.auth().registerAccount(address, m_languageCode, password, name);
        LauncherUser user = co_await registering;
        if (!alive)
            co_return false;
        if (m_userGeneration.isCurrent(ticket)) {
            m_user = std::move(user);
            // The new player is taken to the character page.
            m_characterOnboarding = true;
            auto loading = loadLauncherData();
            co_await loading;
            if (!alive)
                co_return false;
        }
        if (m_userGeneration.isCurrent(ticket)) {
            auto saving = saveCredentials(name, password, m_user);
            co_await saving;
            if (!alive)
                co_return false;
        }
        if (m_userGeneration.isCurrent(ticket)) {
            // sendRegistrationEmail catches a failed delivery itself and only picks another
            // success text, so the registration still counts as completed.
            auto mailing = sendRegistrationEmail(address, name, password);
            co_await mailing;
            if (!alive)
                co_return false;
            completed = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    // A registration never deletes the saved session file.
    auto finishing = finishAccountAttempt(ticket, completed, failure, false);
    const bool registered = co_await finishing;
    if (!alive)
        co_return false;
    co_return registered;
}

// Signs out at the service, then unlinks the embedded host, then clears the stored session and the
// state in memory. The first step that throws skips the rest, and the exception reaches the caller
// after busy is lowered.
QCoro::Task<> SessionController::signOut()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    setBusy(true);
    // loadLauncherData takes up a pending invite, so one left here would be taken up by the next
    // player to sign in.
    m_gameLaunch->forgetPendingGameInvite();
    // A sign-in still in flight must not land (or save its session) after this.
    m_userGeneration.advance();
    std::exception_ptr failure;
    try {
        // The service call needs m_user, so it has to come before clearAuthenticatedState.
        auto signingOut = m_services.clients.auth().signOut(m_user);
        co_await signingOut;
        if (!alive)
            co_return;
        auto unlinking = EmbeddedHostBridge::instance().clearAuthorization();
        co_await unlinking;
        if (!alive)
            co_return;
        auto clearing = m_services.credentialStore.clearSession();
        co_await clearing;
        if (!alive)
            co_return;
        if (m_savedCredentials)
            m_savedCredentials = m_savedCredentials->withoutSession();
        clearAuthenticatedState();
        m_errorMessage.reset();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

// Turns an AuthException into m_errorMessage. The error is taken by value so that it lives in the
// coroutine's own frame across the await.
QCoro::Task<> SessionController::handleAuthException(AuthException error, bool clearOnIncorrectPassword)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    // With clearOnIncorrectPassword false, as in a registration, this kind falls through to the
    // last branch and shows the error's own message.
    if (error.kind() == AuthFailureKind::incorrectPassword && clearOnIncorrectPassword) {
        // The whole saved file goes: its password is the wrong one.
        try {
            auto clearing = m_services.credentialStore.clear();
            co_await clearing;
        } catch (...) {}
        if (!alive)
            co_return;
        m_savedCredentials.reset();
        m_errorMessage = strings().incorrectPassword();
    } else if (error.kind() == AuthFailureKind::serviceUnavailable) {
        // The sign-in screen stays: connectionUnavailable is for the session check only.
        m_errorMessage = strings().connectionUnavailableMessage();
    } else {
        m_errorMessage = error.message();
    }
}

// Replaces the credentials in memory first and then writes the same values to the store, so memory
// is up to date even when the store fails. Without a user, only login and password are filled in.
QCoro::Task<> SessionController::saveCredentials(QString identifier, QString password, std::optional<LauncherUser> user)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    SavedCredentials::Fields fields;
    fields.login = identifier.trimmed();
    fields.password = password;
    if (user) {
        fields.userId = user->userId();
        fields.accessToken = user->accessToken();
        fields.displayName = user->displayName();
        fields.email = user->email();
    }
    // fields is copied, not moved, because args is filled from it below.
    m_savedCredentials = SavedCredentials(fields);
    SaveCredentialsArgs args;
    args.login = fields.login;
    args.password = fields.password;
    args.userId = fields.userId;
    args.accessToken = fields.accessToken;
    args.displayName = fields.displayName;
    args.email = fields.email;
    // A failing save costs only the next automatic sign-in.
    try {
        auto saving = m_services.credentialStore.save(std::move(args));
        co_await saving;
    } catch (...) {}
}

// Chooses the success text by outcome: a throwing call gives registrationEmailFailed, the sent
// status registrationEmailSent, and any other status registrationCreatedSecure. Exceptions from
// the call do not reach registerAccount.
QCoro::Task<> SessionController::sendRegistrationEmail(QString email, QString login, QString password)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    std::optional<RegistrationEmailDelivery> delivery;
    try {
        auto sending = m_services.clients.registrationEmail().sendRegistrationPassword(email, login, password);
        const RegistrationEmailStatus status = co_await sending;
        delivery = status.delivery;
    } catch (...) {
        delivery.reset();
    }
    if (!alive)
        co_return;
    if (!delivery)
        m_successMessage = strings().registrationEmailFailed();
    else if (*delivery == RegistrationEmailDelivery::sent)
        m_successMessage = strings().registrationEmailSent();
    else
        m_successMessage = strings().registrationCreatedSecure();
}

// Fills the launcher for the player in m_user, one step after another; restore, sign-in and
// registration all use it. It reads the current ticket with value() rather than next(), since a
// new ticket would overtake the very attempt that is waiting for this load.
QCoro::Task<> SessionController::loadLauncherData()
{
    auto alive = keepAlive();
    if (!alive || !m_user)
        co_return;
    // A sign-out or a newer sign-in meanwhile ends this load quietly.
    const auto ticket = m_userGeneration.value();
    // Captures by reference, so each call sees the state of that moment. alive is tested first
    // because the members may be read only while the controller exists.
    const auto overtaken = [&] { return !alive || !m_userGeneration.isCurrent(ticket) || !m_user; };

    auto catalog = loadGameCatalog(*m_user);
    co_await catalog;
    if (overtaken())
        co_return;
    // Settings already in memory are kept, so a second sign-in does not read them again. After a
    // read, the language stored in the settings replaces m_languageCode.
    if (!m_settings) {
        auto reading = m_services.dataStore->readSettings(m_languageCode);
        const LauncherSettings read = co_await reading;
        if (overtaken())
            co_return;
        m_settings = normalizedRuntimeSettings(read);
        m_languageCode = m_settings->languageCode();
    }
    auto profile = m_friendsProfile->loadUserProfile();
    co_await profile;
    if (overtaken())
        co_return;
    auto friends = m_friendsProfile->loadFriends(false);
    co_await friends;
    if (overtaken())
        co_return;
    auto binding = m_friendsProfile->loadEmailBinding();
    co_await binding;
    if (overtaken())
        co_return;

    // Detached, so the load does not wait for the wallet balance before going on to the downloads;
    // the same holds for the moderation queue below.
    startDetached(m_walletModeration->loadWalletBalance(), QStringLiteral("wallet balance load"));
    ensureMessengerController();
    m_gameLaunch->takeUpPendingGameInvite();
    startDetached(m_walletModeration->refreshModerationQueue(true), QStringLiteral("moderation queue refresh"));
    if (overtaken())
        co_return;

    // No check follows this await because nothing of the controller is touched after it.
    auto downloads = m_gameLaunch->loadDownloads();
    co_await downloads;
}

} // namespace velmoro
