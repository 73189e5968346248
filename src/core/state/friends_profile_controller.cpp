// Profile, settings, profile images, e-mail binding and password of the
// signed-in player.
#include "core/state/friends_profile_controller.h"

#include "core/backend/auth_api.h"
#include "core/backend/users_api.h"
#include "core/state/backend_clients.h"
#include "core/state/session_controller.h"

#include <QRegularExpression>

#include <exception>

namespace velmoro {

// Helpers sit in a named namespace: the library is unity-built.
namespace friends_profile {
namespace {

LauncherUserProfilePtr minimalProfileOf(const LauncherUser &user)
{
    LauncherUserProfile::Fields fields;
    fields.userId = user.userId();
    fields.login = user.login();
    fields.realName = user.displayName();
    fields.isMyAccount = true;
    return std::make_shared<const LauncherUserProfile>(std::move(fields));
}

// Rethrows the stored exception so that the catch clauses can pick a text by its type. The pointer
// must not be null, as rethrowing a null one is undefined; finishProfileCall checks that first.
QString failureTextOf(const std::exception_ptr &error)
{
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
        // Inside the handler current_exception is the one just rethrown, so the general mapping
        // sees the same failure.
        return failureTextOf(std::current_exception());
    }
}

// Returns the text of the first broken rule, or nullopt when all hold. "ab" fails on length,
// "my-name" on its hyphen, and "Player_1" passes. Real name and status may be empty and are
// measured as given, untrimmed; exactly 30 and 150 still pass. Sizes count UTF-16 units, so an
// emoji outside the basic plane takes two.
std::optional<QString> profileSettingsError(const QString &trimmedLogin, const LauncherProfileSettings &settings,
                                            const AppStrings &strings)
{
    // Static, so the pattern is built once. The login must arrive trimmed, since `$` would also
    // match just before a final newline.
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

} // namespace
} // namespace friends_profile

// startWalletLoad must hold a callable: refreshUserProfile invokes it without a check, and an
// empty std::function throws.
FriendsProfileController::FriendsProfileController(SessionController &session, BackendClients &clients,
                                                   std::function<void()> startWalletLoad)
    : SessionFeature(session)
    , m_clients(clients)
    , m_startWalletLoad(std::move(startWalletLoad))
{}

FriendsProfileController::~FriendsProfileController() = default;

// Drops what belongs to the player who was signed in, so that the next one does not see it. It
// sends no notification itself.
void FriendsProfileController::clearSignedInState()
{
    m_profile.reset();
    m_profileSettings.reset();
    m_privacySettings.reset();
    m_emailBinding.reset();
    m_friends = LauncherFriendsSnapshot({}, {}, {});
    m_friendInvite.reset();
    m_friendsLoading = false;
    m_friendsError.reset();
    // Moves the generation on, so that a ticket taken before this point no longer counts as
    // current.
    m_friendsGeneration.advance();
    m_pendingFriendInviteToken.reset();
}

// ---- profile -------------------------------------------------------------------

QCoro::Task<> FriendsProfileController::loadUserProfile()
{
    // The stages run one after another, and each is followed by a check of the call, because the
    // player may sign out during any wait. Profile and settings come first, then privacy, presence
    // and finally the names; a failed read ends the load at that stage.
    auto call = beginSignedInCall();
    if (!call)
        co_return;
    // The task is named before it is awaited, as the note in controller.h asks; the other awaits
    // here keep to the same two steps.
    auto reading = readProfileAndSettings(call);
    const bool profileRead = co_await reading;
    if (!call)
        co_return;
    // The call still holds, so false means that one of the two requests failed. A profile already
    // present is kept: if the profile arrived and only the settings failed, m_profile is the fresh
    // one and no minimal profile is needed.
    if (!profileRead) {
        if (!m_profile)
            m_profile = friends_profile::minimalProfileOf(*signedInUser());
        co_return;
    }
    auto readingPrivacy = readPrivacySettings(call);
    const bool privacyRead = co_await readingPrivacy;
    if (!call || !privacyRead)
        co_return;
    auto readingPresence = readFriendPresence(call);
    co_await readingPresence;
    if (!call)
        co_return;
    takeNamesFromProfile();
}

// The call is taken by reference and used after each wait, so the caller must keep it until this
// task ends. loadUserProfile does so by holding it in its own frame while awaiting.
QCoro::Task<bool> FriendsProfileController::readProfileAndSettings(const SignedInCall &call)
{
    UsersApi &users = m_clients.users();
    try {
        auto fetchingProfile = users.fetchProfile(call.user().userId(), call.user());
        auto profile = co_await fetchingProfile;
        if (!call)
            co_return false;
        // Stored before the settings are requested, so a failure of the second request does not
        // lose the profile.
        m_profile = std::make_shared<const LauncherUserProfile>(std::move(profile));
        auto fetchingSettings = users.fetchSettingsInfo(call.user());
        auto settings = co_await fetchingSettings;
        if (!call)
            co_return false;
        m_profileSettings = std::move(settings);
        co_return true;
    } catch (...) {}
    // Reached when either request threw; the error text is dropped and the caller sees just the
    // false.
    co_return false;
}

QCoro::Task<bool> FriendsProfileController::readPrivacySettings(const SignedInCall &call)
{
    // Declared outside the try block so that one check of the call covers both a reply and a
    // failure before any state is touched.
    std::optional<LauncherPrivacySettings> privacy;
    try {
        auto fetchingPrivacy = m_clients.users().fetchPrivacySettings(call.user());
        privacy = co_await fetchingPrivacy;
    } catch (...) {}
    if (!call)
        co_return false;
    // Unreadable: the defaults when none were loaded, and the load ends here.
    if (!privacy) {
        if (!m_privacySettings)
            m_privacySettings = LauncherPrivacySettings();
        co_return false;
    }
    m_privacySettings = std::move(privacy);
    co_return true;
}

// Brings the session's user in line with the fetched profile, field by field: an empty login or
// display name in the profile leaves the session's own value. The nullopt stands in the place
// where loadEmailBinding passes the e-mail. Needs a signed-in player, because signedInUser() is
// dereferenced.
void FriendsProfileController::takeNamesFromProfile()
{
    if (!m_profile)
        return;
    const LauncherUser &user = *signedInUser();
    const QString login = m_profile->login().isEmpty() ? user.login() : m_profile->login();
    const QString name = m_profile->displayName();
    refineSignedInUser(user.copyWith(name.isEmpty() ? user.displayName() : name, std::nullopt, login));
}

QCoro::Task<> FriendsProfileController::refreshUserProfile()
{
    // Runs signed out too: the loads end at once and listeners are told.
    auto call = beginSignedInCall();
    // Tests alive() and not the call itself, which would be false when signed out and skip the
    // notification at the end.
    if (!call.alive())
        co_return;
    auto profile = loadUserProfile();
    co_await profile;
    if (!call.alive())
        co_return;
    auto friends = loadFriends(false);
    co_await friends;
    if (!call.alive())
        co_return;
    auto binding = loadEmailBinding();
    co_await binding;
    if (!call.alive())
        co_return;
    // Only started here: the callback returns nothing to await, so the notification below does not
    // wait for the wallet.
    m_startWalletLoad();
    notify();
}

// Common ending of the calls that set the busy flag. It clears the flag on success and failure
// alike and returns true when there was no failure. Callers test alive() first, since this touches
// the controller's state.
bool FriendsProfileController::finishProfileCall(const std::exception_ptr &failure)
{
    if (failure)
        setErrorMessage(friends_profile::accountFailureTextOf(failure, strings()));
    setBusy(false);
    return !failure;
}

QCoro::Task<bool> FriendsProfileController::updateProfileSettings(LauncherProfileSettings settings)
{
    auto call = beginSignedInCall();
    if (!call)
        co_return false;
    // The trimmed login is both the one checked and the one sent, so " Neo_1 " is saved as
    // "Neo_1".
    const QString login = settings.login().trimmed();
    setErrorMessage(std::nullopt);
    setBusy(true);

    if (const auto invalid = friends_profile::profileSettingsError(login, settings, strings())) {
        setErrorMessage(*invalid);
        // Busy is already set by now, so this early exit has to clear it.
        setBusy(false);
        co_return false;
    }

    // Carries the failure out of the handler, so that success and failure pass the same alive()
    // check before anything is reported.
    std::exception_ptr failure;
    try {
        auto saving = m_clients.users().saveSettingsInfo(settings.copyWith(login), call.user());
        auto saved = co_await saving;
        if (!call.alive())
            co_return false;
        // After a sign-out during the save, the reply is not stored and nothing is reloaded, but
        // the save did go through and is still reported as a success.
        if (call) {
            m_profileSettings = std::move(saved);
            // Failed profile, settings or privacy reads are absorbed inside the reload and do not
            // turn a finished save into an error.
            auto reload = loadUserProfile();
            co_await reload;
            if (!call.alive())
                co_return false;
        }
        setSuccessMessage(strings().profileSaved());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!call.alive())
        co_return false;
    co_return finishProfileCall(failure);
}

QCoro::Task<bool> FriendsProfileController::updatePrivacySettings(LauncherPrivacySettings settings)
{
    auto call = beginSignedInCall();
    if (!call)
        co_return false;
    setErrorMessage(std::nullopt);
    setBusy(true);

    std::exception_ptr failure;
    try {
        auto saving = m_clients.users().savePrivacySettings(std::move(settings), call.user());
        auto saved = co_await saving;
        if (!call.alive())
            co_return false;
        // The reply replaces the stored settings directly, so no reload follows; it is ignored if
        // the player signed out meanwhile.
        if (call)
            m_privacySettings = std::move(saved);
        setSuccessMessage(strings().privacySaved());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!call.alive())
        co_return false;
    co_return finishProfileCall(failure);
}

QCoro::Task<bool> FriendsProfileController::uploadProfileImageBytes(QByteArray jpegBytes, ProfileImageTarget target)
{
    auto call = beginSignedInCall();
    if (!call)
        co_return false;
    setErrorMessage(std::nullopt);
    setBusy(true);

    std::exception_ptr failure;
    try {
        auto uploading = m_clients.users().uploadProfileImageBytes(std::move(jpegBytes), target, call.user());
        co_await uploading;
        if (!call.alive())
            co_return false;
        if (call) {
            // The upload's result is not used here, so the profile is fetched again to pick up the
            // change.
            auto reload = loadUserProfile();
            co_await reload;
            if (!call.alive())
                co_return false;
        }
        setSuccessMessage(target == ProfileImageTarget::avatar ? strings().avatarUpdated() : strings().headerUpdated());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!call.alive())
        co_return false;
    co_return finishProfileCall(failure);
}

// ---- e-mail and password ------------------------------------------------------------

QCoro::Task<> FriendsProfileController::loadEmailBinding()
{
    auto call = beginSignedInCall();
    if (!call)
        co_return;
    std::optional<LauncherEmailBinding> binding;
    try {
        auto fetching = m_clients.auth().fetchEmailBinding(call.user());
        binding = co_await fetching;
    } catch (...) {
        // A failed fetch is silent and leaves the earlier binding in place.
        co_return;
    }
    if (!call)
        co_return;
    m_emailBinding = binding;
    // An empty address does not overwrite the e-mail the session already has.
    if (!binding->email().isEmpty())
        refineSignedInUser(signedInUser()->copyWith(std::nullopt, binding->email()));
}

QCoro::Task<> FriendsProfileController::refreshEmailBinding()
{
    auto call = beginSignedInCall();
    if (!call.alive())
        co_return;
    auto loading = loadEmailBinding();
    co_await loading;
    if (!call.alive())
        co_return;
    // Sent even when the load failed or nobody is signed in, so listeners learn that the refresh
    // has ended.
    notify();
}

QCoro::Task<bool> FriendsProfileController::sendEmailBinding(QString email)
{
    auto call = beginSignedInCall();
    if (!call.alive())
        co_return false;
    // Unlike the profile calls, which return false silently, a start without a signed-in player is
    // reported as an expired session.
    if (!call.beganSignedIn())
        co_return fail(call, strings().sessionExpired());
    setErrorMessage(std::nullopt);
    setSuccessMessage(std::nullopt);
    setBusy(true);

    std::exception_ptr failure;
    try {
        auto sending = m_clients.auth().sendEmailBinding(std::move(email), call.user());
        // Kept in a local because the choice of message after the reload depends on it: a change
        // that needs both the old and the new address confirmed gets its own text.
        const LauncherEmailBindSendResult sent = co_await sending;
        if (!call.alive())
            co_return false;
        if (call) {
            auto reload = loadEmailBinding();
            co_await reload;
            if (!call.alive())
                co_return false;
        }
        setSuccessMessage(sent.requiresOldAndNewConfirmation() ? strings().emailConfirmationSentForChange()
                                                               : strings().emailConfirmationSent());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!call.alive())
        co_return false;
    co_return finishProfileCall(failure);
}

// The passwords go to the account service and the credential store only;
// nothing here logs them or puts them into a text.
QCoro::Task<bool> FriendsProfileController::changePassword(QString newPassword, QString currentPassword)
{
    auto call = beginSignedInCall();
    if (!call.alive())
        co_return false;
    if (!call.beganSignedIn())
        co_return fail(call, strings().sessionExpired());
    setErrorMessage(std::nullopt);
    setSuccessMessage(std::nullopt);
    setBusy(true);

    std::exception_ptr failure;
    try {
        // The new password is passed as a copy because it is needed again for the credential
        // store; the current one has no further use and is moved.
        auto changing = m_clients.auth().changePassword(newPassword, std::move(currentPassword), call.user());
        co_await changing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!call.alive())
        co_return false;
    // A rejected change ends here, before the saved credentials are touched.
    if (failure)
        co_return finishProfileCall(failure);
    // Saved again only for the player still signed in: after a sign-out this
    // would write the ended session back into the store.
    if (call) {
        const std::optional<SavedCredentials> &saved = session().savedCredentials();
        const QString savedLogin = saved ? saved->login() : QString();
        const LauncherUser user = *signedInUser();
        // Keeps the identifier already in the store and falls back to the user's login when
        // nothing is saved or the saved one is empty. Login and user are copied into locals before
        // the wait.
        const QString identifier = savedLogin.isEmpty() ? user.login() : savedLogin;
        try {
            auto saving = saveCredentials(identifier, std::move(newPassword), user);
            co_await saving;
        } catch (...) {
            // The password did change; a store that cannot be written only loses the saved sign-in.
        }
        if (!call.alive())
            co_return false;
    }
    // No failure is left to report at this point, so the success ending is written out directly.
    setSuccessMessage(strings().passwordChanged());
    setBusy(false);
    co_return true;
}

} // namespace velmoro
