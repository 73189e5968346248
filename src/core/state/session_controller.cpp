/*
 * Sets up the session and looks after what belongs to no single feature: busy flags, one-shot
 * messages, settings, language and the reset at sign-out. The constructor creates the wallet,
 * launch and friends controllers, whose changes are passed on as changes of the session. Settings
 * are normalized on their way in from disk or the caller, and a failure to load or save them
 * becomes a text in m_errorMessage. Resetting the signed-in state advances the generation
 * counters, which is how requests still waiting learn that their answer is no longer wanted.
 */
#include "core/state/session_controller.h"

#include "core/backend/launcher_api.h"
#include "core/install/launcher_data_store.h"
#include "core/launch/desktop_platform_bootstrap.h"
#include "core/state/backend_clients.h"

#include <QProcess>

namespace velmoro {

namespace {

// Runtimes of the old layout that no longer run the game: a saved path into
// them would outlive the folders it pointed at.
bool sessionPointsIntoOldRuntime(const std::optional<QString> &javaPath)
{
    // Backslashes become slashes first, so D:\game\runtimes\java8\bin\javaw.exe is recognised. The
    // slash after the name keeps a folder such as java80 from matching.
    if (!javaPath)
        return false;
    QString path = *javaPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.contains(QLatin1String("/runtimes/java8/")) || path.contains(QLatin1String("/runtimes/java11/"));
}

// The window processes keep the session's time unless given their own.
LauncherWindowProcesses::Services windowServices(const SessionController::Services &services)
{
    LauncherWindowProcesses::Services windows = services.windows;
    if (!windows.clock)
        windows.clock = services.clock;
    return windows;
}

} // namespace

// The services are moved into m_services, so the rest of the constructor must use the member and
// not the parameter. The system language applies until settings are read.
SessionController::SessionController(Services services, bool backgroundBootstrapsEnabled)
    : m_services(std::move(services))
    , m_backgroundBootstrapsEnabled(backgroundBootstrapsEnabled)
    , m_windows(windowServices(m_services))
    , m_languageCode(normalizeLanguageCode(systemLanguageCode()))
{
    // Creates the runtime, client and update managers once, over our data store.
    m_services.platformBootstrap.bind(m_services.dataStore);
    m_walletModeration = makeController<WalletModerationController>(*this, m_services.clients);
    adoptFeature(*m_walletModeration);
    m_gameLaunch = makeController<GameLaunchController>(*this, m_services.clients, m_services.dataStore,
                                                        m_services.platformBootstrap, m_services.windowService);
    adoptFeature(*m_gameLaunch);
    // The callback reaches the wallet controller through the session and starts the load detached,
    // so its caller does not wait for the balance.
    m_friendsProfile = makeController<FriendsProfileController>(*this, m_services.clients, [this] {
        startDetached(m_walletModeration->loadWalletBalance(), QStringLiteral("wallet balance load"));
    });
    adoptFeature(*m_friendsProfile);
}

SessionController::~SessionController() = default;

// Built anew on each call, so a text follows a language change at once.
AppStrings SessionController::strings() const
{
    return AppStrings(normalizeLanguageCode(m_languageCode));
}

// Stores a plain pointer without taking ownership. Being in this list is what gets a feature
// cleared at sign-out and disposed with the session.
void SessionController::adoptFeature(SessionFeature &feature)
{
    m_features.append(&feature);
    connect(&feature, &Controller::changed, this, [this] { notify(); });
}

// ---- flags and one-shot messages ------------------------------------------------

void SessionController::setBusy(bool busy)
{
    // Notifies even when the value is unchanged. updateSettings relies on this call to publish its
    // result and error too.
    m_busy = busy;
    notify();
}

void SessionController::setCheckingSavedSession(bool checking)
{
    if (m_checkingSavedSession == checking)
        return;
    m_checkingSavedSession = checking;
    notify();
}

void SessionController::clearErrorMessage()
{
    // The error text and the details of a failed launch are cleared together, so either one is
    // reason enough to go on.
    if (!m_errorMessage && !m_gameLaunch->gameFailureDetails())
        return;
    m_errorMessage.reset();
    m_gameLaunch->clearGameFailure();
    notify();
}

void SessionController::clearSuccessMessage()
{
    if (!m_successMessage)
        return;
    m_successMessage.reset();
    notify();
}

void SessionController::clearCharacterOnboarding()
{
    if (!m_characterOnboarding)
        return;
    m_characterOnboarding = false;
    notify();
}

// ---- settings and language ---------------------------------------------------------

LauncherSettings SessionController::normalizedRuntimeSettings(const LauncherSettings &settings) const
{
    // The memory limit is set to the default whatever the settings say. The last argument is true
    // for a Java path inside an old runtime.
    return settings.copyWith(
        normalizeLanguageCode(settings.languageCode()), LauncherDataStore::normalizeInstallPath(settings.installPath()),
        LauncherSettings::kDefaultMaxMemoryMb, sessionPointsIntoOldRuntime(settings.javaExecutablePath()));
}

namespace {
// A full disk is named: the player can free space, where the plain text gives no lead.
QString settingsFailureText(const AppStrings &texts, const std::exception_ptr &failure)
{
    // Rethrowing is the way to learn the type of a stored exception. A null pointer or another
    // type ends at the general text.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const LauncherDataStoreException &error) {
        if (error.noSpace())
            return texts.settingsSaveNoSpace();
    } catch (...) {}
    return texts.settingsSaveFailed();
}
} // namespace

// Reads the settings, makes them current and then starts the background preparation. The launcher
// update starts in any case, the Java runtime and game client only when background bootstraps are
// enabled.
QCoro::Task<> SessionController::initializeLocalEnvironment()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    bool failed = false;
    std::exception_ptr failure;
    try {
        auto reading = m_services.dataStore->readSettings(m_languageCode);
        const LauncherSettings read = co_await reading;
        if (!alive)
            co_return;
        // Settings and language are set before the folders are created, so if that fails the
        // settings stay loaded and the message appears in the player's language.
        m_settings = normalizedRuntimeSettings(read);
        m_languageCode = m_settings->languageCode();
        m_services.dataStore->ensureBaseLayout(m_languageCode);
        notify();
        m_gameLaunch->startLauncherUpdateBootstrap();
        if (m_backgroundBootstrapsEnabled) {
            m_gameLaunch->startJavaRuntimeBootstrap();
            m_gameLaunch->startGameClientBootstrap();
        }
    } catch (...) {
        failed = true;
        failure = std::current_exception();
    }
    if (failed && alive) {
        m_errorMessage = settingsFailureText(strings(), failure);
        notify();
    }
}

// Moves the install folder if needed, writes the file, sends the settings to the backend and only
// then makes them current. A failure on the way leaves m_settings and the language unchanged and
// returns false.
QCoro::Task<bool> SessionController::updateSettings(LauncherSettings settings)
{
    auto alive = keepAlive();
    if (!alive)
        co_return false;
    // Cleared before the busy notification, so no listener sees an old error with it.
    m_errorMessage.reset();
    setBusy(true);
    // Copied because sign-out can reset m_settings while this waits.
    const std::optional<LauncherSettings> previous = m_settings;
    bool saved = false;
    std::exception_ptr failure;
    try {
        const LauncherSettings next = normalizedRuntimeSettings(settings);
        // Both paths are normalized, so two spellings of one folder do not start a move. Without
        // earlier settings there is nothing to move from.
        if (previous
            && LauncherDataStore::normalizeInstallPath(previous->installPath())
                   != LauncherDataStore::normalizeInstallPath(next.installPath())) {
            auto migrating = m_services.dataStore->migrateInstallPath(next.languageCode(), next.installPath(),
                                                                      previous->installPath());
            co_await migrating;
            if (!alive)
                co_return false;
            m_gameLaunch->forgetPreparedFiles();
        }
        auto writing = m_services.dataStore->writeSettings(next);
        co_await writing;
        if (!alive)
            co_return false;
        auto sending = m_services.clients.launcher().saveSettings(next);
        co_await sending;
        if (!alive)
            co_return false;
        m_settings = next;
        m_languageCode = next.languageCode();
        m_gameLaunch->restartPreparation();
        saved = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    if (!saved)
        m_errorMessage = settingsFailureText(strings(), failure);
    setBusy(false);
    co_return saved;
}

QCoro::Task<> SessionController::updateLanguage(QString code)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const QString next = normalizeLanguageCode(code);
    // With no settings loaded the call goes on even for the current language, so that the choice
    // gets written to disk.
    if (next == m_languageCode && m_settings && m_settings->languageCode() == next)
        co_return;
    bool failed = false;
    std::exception_ptr failure;
    try {
        std::optional<LauncherSettings> base = m_settings;
        if (!base) {
            auto reading = m_services.dataStore->readSettings(m_languageCode);
            const LauncherSettings read = co_await reading;
            if (!alive)
                co_return;
            base = read;
        }
        // Takes effect before the write, unlike in updateSettings, so a failed write is reported
        // in the new language.
        m_settings = base->copyWith(next);
        m_languageCode = next;
        auto writing = m_services.dataStore->writeSettings(*m_settings);
        co_await writing;
        if (!alive)
            co_return;
        notify();
    } catch (...) {
        failed = true;
        failure = std::current_exception();
    }
    if (failed && alive) {
        m_errorMessage = settingsFailureText(strings(), failure);
        notify();
    }
}

// ---- reset and dispose ---------------------------------------------------------------

void SessionController::clearAuthenticatedState()
{
    // The messenger and the features let go of their signed-in state before the user is removed.
    // Nothing here calls notify() itself, so that is up to the caller.
    releaseMessengerController();
    for (SessionFeature *feature : std::as_const(m_features))
        feature->clearSignedInState();
    m_user.reset();
    m_games = {};
    m_catalogNewGames = {};
    m_favoriteGames = {};
    m_categories = {};
    m_favoriteGameIds = {};
    // m_languageCode is kept, so texts stay in the chosen language after sign-out.
    m_settings.reset();
    m_gamesRefreshing = false;
    // A running refreshGames sees its ticket expire and leaves without touching the flag, which is
    // why the flag is cleared here.
    m_gamesGeneration.advance();
    m_characterOnboarding = false;
    m_userGeneration.advance();
}

void SessionController::onDispose()
{
    releaseMessengerController();
    // Their coroutines end quietly from here on and never reach back into the session.
    for (SessionFeature *feature : std::as_const(m_features))
        feature->dispose();
}

QDateTime SessionController::now() const
{
    // A clock handed in with the services replaces the system time, here and in the window
    // processes that have none of their own.
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTime();
}

} // namespace velmoro
