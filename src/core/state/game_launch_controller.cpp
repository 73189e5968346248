// The launch road: guards, Java runtime, window size, game client, server,
// process start; a failure on the way becomes the launch's message.

#include "core/state/game_launch_controller.h"

#include "core/backend/launcher_api.h"
#include "core/launch/desktop_platform_bootstrap.h"
#include "core/launch/game_client_launcher.h"
#include "core/launch/game_client_process.h"
#include "core/launch/game_process_launch_exception.h"
#include "core/startup/startup_diagnostics.h"
#include "core/startup/window_service.h"
#include "core/state/backend_clients.h"
#include "core/state/session_controller.h"

#include <exception>
#include <utility>

namespace velmoro {

namespace {

QString launchFailureText(const std::exception_ptr &error)
{
    // The text for failures that none of the typed handlers in recordLaunchFailure takes.
    return StartupDiagnostics::describeException(error);
}

// While set, Play is ignored; so every way out of a launch must clear it,
// early ends and failures included, before the last notification.
class SessionLaunchScope {
public:
    // Copies the id and the serial as they are now, so both fields have to be set before the scope
    // is built.
    SessionLaunchScope(std::optional<QString> &field, const quint64 &serialField)
        : m_field(field)
        , m_serialField(serialField)
        , m_serial(serialField)
        , m_gameId(field.value_or(QString()))
    {}
    // A copy would clear the id at its own end, while the launch was still under way.
    SessionLaunchScope(const SessionLaunchScope &) = delete;
    SessionLaunchScope &operator=(const SessionLaunchScope &) = delete;
    ~SessionLaunchScope() { clear(); }

    // Leaves a newer launch's id alone (a sign-out cleared ours and another began).
    void clear()
    {
        // Both tests are needed. If game "a" is launched as serial 4, the player signs out and "a"
        // is launched again as 5, the ids match but the serials do not. holdLaunchingGame in turn
        // changes the id without a new serial. A second call, such as the destructor's after
        // endLaunch, finds the field empty and does nothing.
        if (m_serialField == m_serial && m_field == m_gameId)
            m_field.reset();
    }

private:
    // Refers to the controller's own field, so the controller has to outlive the scope.
    std::optional<QString> &m_field;
    const quint64 &m_serialField;
    const quint64 m_serial;
    const QString m_gameId;
};

} // namespace

// `clients` and `platformBootstrap` are kept by reference and must outlive the controller.
// `windowService` may be null; a launch then uses the fallback size and skips the minimizing.
GameLaunchController::GameLaunchController(SessionController &session, BackendClients &clients,
                                           std::shared_ptr<LauncherDataStore> dataStore,
                                           DesktopPlatformBootstrap &platformBootstrap,
                                           DesktopWindowService *windowService)
    : SessionFeature(session)
    , m_clients(clients)
    , m_dataStore(std::move(dataStore))
    , m_platformBootstrap(platformBootstrap)
    , m_windowService(windowService)
{}

void GameLaunchController::clearSignedInState()
{
    m_downloads = {};
    m_clientBootstrapStarted = false;
    // m_launchSerial is not reset along with the id. It has to keep growing, or the scope of a
    // launch from before the sign-out could match a later one.
    m_launchingGameId.reset();
    // Only the handle goes: a running game goes on running.
    m_gameProcess.reset();
    // launchAllowed refuses while this is set, so clearing it lets the next player launch.
    m_runningGame.reset();
    m_runningServer.reset();
    m_runningPid.reset();
}

// Blocks launches for this game without starting one: launchAllowed refuses while an id is set.
// The serial stays as it is, and releaseLaunchingGame ends the hold.
void GameLaunchController::holdLaunchingGame(const QString &gameId)
{
    m_launchingGameId = gameId;
}

void GameLaunchController::releaseLaunchingGame(const QString &gameId)
{
    // An id that has been replaced since belongs to someone else and is left alone.
    if (m_launchingGameId == gameId)
        m_launchingGameId.reset();
}

void GameLaunchController::clearGameFailure()
{
    m_gameFailureDetails.reset();
    m_gameFailureLogPath.reset();
}

QCoro::Task<std::optional<LauncherWorldGenerationRequest>>
GameLaunchController::launchGame(LauncherGamePtr game, std::optional<LauncherGameVersion> version,
                                 std::optional<QString> worldType, std::optional<QString> requestId)
{
    // The preferred server, instance and request id stay unset on this path, so allocateGameServer
    // falls back to `requestId`.
    LaunchOptions options;
    options.version = std::move(version);
    options.worldType = std::move(worldType);
    options.requestId = std::move(requestId);
    auto launching = launchGameWith(std::move(game), std::move(options));
    co_return co_await launching;
}

// What one launch carries from step to step. It lives in the frame of launchGameWith and the steps
// get it by reference. Members are destroyed in reverse order, so the scope goes before the call
// that holds the controller.
struct GameLaunchController::LaunchRun {
    // First, so that it holds the controller until the scope below has cleared the id.
    SignedInCall call;
    LauncherGamePtr game;
    LaunchOptions options;
    QString gameId;
    // Used at process start if the session has no settings by then.
    LauncherSettings settingsAtStart;
    bool review = false;
    // Set with the launching id, before any notification; it clears the id on every way out.
    std::optional<SessionLaunchScope> scope;
    // Progress of the runtime and client runs; they may outlive this launch.
    DownloadTaskCallback progress;

    // What the steps found, in their order.
    std::optional<QString> javaPath;
    // Stays at the fallback when there is no window service to ask.
    std::optional<GameWindowSize> windowSize = GameWindowSize::fallback();
    std::optional<QString> jarPath;
    // May still be empty at process start, when neither the allocation nor the game's own list
    // gives a server.
    std::optional<LauncherGameServer> server;
};

// Runs the guards, then the five steps in turn, then endLaunch. The result holds a value in one
// case, when the backend asks for a world type first; the other endings, success included, give
// nullopt and speak through messages.
QCoro::Task<std::optional<LauncherWorldGenerationRequest>> GameLaunchController::launchGameWith(LauncherGamePtr game,
                                                                                                LaunchOptions options)
{
    auto call = beginSignedInCall();
    // Tests alive() and not the sign-in, so that launchAllowed can tell a signed-out player why
    // nothing starts. Its yes also means that the session has settings, which are dereferenced
    // below with no wait in between.
    if (!call.alive() || !game || !launchAllowed())
        co_return std::nullopt;

    // The player this launch is for; a sign-out or another sign-in meanwhile ends it.
    LaunchRun run{.call = std::move(call),
                  .game = game,
                  .options = std::move(options),
                  .gameId = game->id(),
                  .settingsAtStart = *session().settings()};
    run.review = run.options.moderationReview.has_value();
    run.progress = downloadProgressCallback();
    // Comes before the first co_await, so a second launch requested during any wait finds the id
    // set and is refused.
    beginLaunch(run);

    // The launch road; a step that answers false has already ended the launch.
    using Step = QCoro::Task<bool> (GameLaunchController::*)(LaunchRun &);
    // The order matters: startGameProcess dereferences the Java and JAR paths that earlier steps
    // have filled, and no server is asked for until both are there.
    static constexpr Step steps[] = {
        &GameLaunchController::ensureLaunchJavaRuntime, &GameLaunchController::sizeGameWindow,
        &GameLaunchController::ensureLaunchGameClient, &GameLaunchController::allocateGameServer,
        &GameLaunchController::startGameProcess};
    std::exception_ptr failure;
    try {
        for (const Step step : steps) {
            auto running = (this->*step)(run);
            // A step that found the player gone returns without endLaunch; the scope then clears
            // the id when `run` is destroyed.
            if (!co_await running)
                co_return std::nullopt;
        }
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler and the reporting
        // has to wait.
        failure = std::current_exception();
    }
    if (failure) {
        auto reporting = reportLaunchFailure(run, std::move(failure));
        co_return co_await reporting;
    }
    endLaunch(run);
    co_return std::nullopt;
}

// Answers whether a launch may begin. Refusals are announced here, except the one for a launch
// already under way, which stays silent.
bool GameLaunchController::launchAllowed()
{
    // Guards, in order.
    if (m_launchingGameId)
        return false;
    // The first match wins: with a game running and an update active, the player reads about the
    // running game.
    std::optional<QString> refusal;
    if (m_runningGame)
        refusal = strings().gameAlreadyRunning(m_runningGame->title());
    else if (isLauncherUpdateActive() || m_launcherUpdateBlocksLaunch)
        refusal = strings().launcherUpdateBlocked();
    else if (!signedInUser())
        refusal = strings().sessionExpired();
    else if (!session().settings())
        refusal = strings().settingsSaveFailed();
    if (!refusal)
        return true;
    setErrorMessage(std::move(refusal));
    notify();
    return false;
}

void GameLaunchController::beginLaunch(LaunchRun &run)
{
    m_launchingGameId = run.gameId;
    // Raised before the scope is built, which copies the number as the mark of this launch.
    ++m_launchSerial;
    run.scope.emplace(m_launchingGameId, m_launchSerial); // before the first notification can fail
    // Messages and failure details of an earlier launch go before the notification below, so
    // listeners do not see them beside the new one.
    setErrorMessage(std::nullopt);
    clearGameFailure();
    StartupDiagnostics::record(QStringLiteral("Game launch requested: gameId=") + run.gameId
                               + QStringLiteral(", version=")
                               + (run.options.version ? run.options.version->name() : QStringLiteral("main")));
    notify();
}

QCoro::Task<bool> GameLaunchController::ensureLaunchJavaRuntime(LaunchRun &run)
{
    auto ensuring = m_platformBootstrap.ensureJavaRuntime(run.progress, strings());
    run.javaPath = co_await ensuring;
    if (!run.call)
        co_return false;
    // The path from the settings is a second choice, taken when the bootstrap gave none. It is
    // read from the settings as they are now, after the wait.
    if (const std::optional<LauncherSettings> &settings = session().settings(); !run.javaPath && settings)
        run.javaPath = settings->javaExecutablePath();
    if (!run.javaPath) {
        StartupDiagnostics::record(QStringLiteral("Game launch stopped: Java 17 is unavailable"));
        // Set before endLaunch, whose notification brings it to the listeners.
        setErrorMessage(strings().playFailedNoJava());
        endLaunch(run);
        co_return false;
    }
    StartupDiagnostics::record(QStringLiteral("Game launch Java runtime ready: ") + *run.javaPath);
    co_return true;
}

QCoro::Task<bool> GameLaunchController::sizeGameWindow(LaunchRun &run)
{
    DesktopWindowService *window = m_windowService;
    if (!window)
        co_return true;
    auto sizing = window->gameLaunchSize();
    run.windowSize = co_await sizing;
    // False means that the player has changed or gone, so there is nobody to show a message to.
    co_return run.call.current();
}

QCoro::Task<bool> GameLaunchController::ensureLaunchGameClient(LaunchRun &run)
{
    auto ensuring = m_platformBootstrap.ensureGameClient(run.progress, strings());
    run.jarPath = co_await ensuring;
    if (!run.call)
        co_return false;
    if (!run.jarPath) {
        StartupDiagnostics::record(QStringLiteral("Game launch stopped: client JAR is unavailable"));
        setErrorMessage(strings().playFailedNoJar());
        endLaunch(run);
        // Started after endLaunch, so the launching id has been cleared by the time this run
        // begins.
        startGameClientBootstrap(true);
        co_return false;
    }
    StartupDiagnostics::record(QStringLiteral("Game launch client ready: ") + *run.jarPath);
    co_return true;
}

// A refused allocation arrives as an exception and leaves through launchGameWith to
// reportLaunchFailure, where its code is turned into a message.
QCoro::Task<bool> GameLaunchController::allocateGameServer(LaunchRun &run)
{
    const LaunchOptions &options = run.options;
    const LauncherUser &user = run.call.user();
    // The moderation call takes no preferred server or instance.
    if (run.review) {
        auto connecting = m_clients.launcher().connectModerationGame(run.game, user, options.version, options.worldType,
                                                                     options.requestId);
        run.server = co_await connecting;
    } else {
        // A preferred request id replaces the plain one: with "r2" preferred and "r1" given, "r2"
        // is sent; with none preferred, "r1".
        auto connecting = m_clients.launcher().connectGame(run.game, user, options.version, options.worldType,
                                                           options.preferredRequestId ? options.preferredRequestId
                                                                                      : options.requestId,
                                                           options.preferredServerId, options.preferredInstance);
        run.server = co_await connecting;
    }
    if (!run.call)
        co_return false;
    // An answer without a server does not stop the launch; the game's own server list is tried
    // next.
    if (!run.server)
        run.server = launchServerFor(*run.game);
    StartupDiagnostics::record(QStringLiteral("Game launch allocation ready: ")
                               + (run.server ? QStringLiteral("server selected") : QStringLiteral("no server")));
    co_return true;
}

QCoro::Task<bool> GameLaunchController::startGameProcess(LaunchRun &run)
{
    // No chosen version means the game's main version.
    const std::optional<LauncherGameVersion> versionToStart =
        run.options.version ? run.options.version : run.game->mainVersion();
    // Settings changed during the earlier steps count, because the session's current ones come
    // first.
    const LauncherSettings settings = session().settings().value_or(run.settingsAtStart);
    // Both paths are set here: the Java and client steps end the launch when they have none.
    auto starting = m_platformBootstrap.launchGameProcess(*run.game, run.windowSize, *run.jarPath, *run.javaPath,
                                                          run.server, settings, run.call.user(), versionToStart);
    std::shared_ptr<GameClientProcess> process = co_await starting;
    if (!run.call)
        co_return false; // forgotten like a sign-out forgets a running game

    const QString logPath = GameClientLauncher::launchLogPathForJar(*run.jarPath);
    trackRunningGame(run.game, process, logPath, run.server);
    StartupDiagnostics::record(QStringLiteral("Game process started: pid=") + QString::number(process->processId())
                               + QStringLiteral(", log=") + logPath);

    // Shown before the window is minimized, so the message does not depend on that wait.
    setSuccessMessage(run.review ? strings().moderationGameLaunched() : strings().gameLaunched());
    notify();

    if (DesktopWindowService *window = m_windowService) {
        auto minimizing = window->minimize();
        co_await minimizing;
        // Just a disposed controller stops here, since endLaunch would notify through it. After a
        // mere sign-out endLaunch may run: its scope leaves a newer id alone.
        if (isDisposed())
            co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<LauncherWorldGenerationRequest>>
GameLaunchController::reportLaunchFailure(LaunchRun &run, std::exception_ptr failure)
{
    if (!run.call)
        co_return std::nullopt; // disposed, or the player it was for has gone
    std::optional<LauncherWorldGenerationRequest> worldTypeRequest;
    std::optional<GameProcessLaunchException> startFailure;
    recordLaunchFailure(run, failure, worldTypeRequest, startFailure);
    // The request goes back through launchGameWith to whoever asked for the launch.
    if (worldTypeRequest) {
        // No message: the shell asks for the type and launches again.
        endLaunch(run);
        co_return worldTypeRequest;
    }
    // Needs a wait of its own, which is why recordLaunchFailure hands the exception over and does
    // not report it from its handler.
    if (startFailure) {
        // Reported without the serial test: this launch is the newest by construction.
        auto reporting =
            setGameProcessFailure(startFailure->exitCode(), startFailure->logPath().value_or(QString()),
                                  startFailure->message() + QLatin1Char('\n') + startFailure->capturedOutput());
        co_await reporting;
        if (isDisposed())
            co_return std::nullopt;
    }
    endLaunch(run);
    co_return std::nullopt;
}

// Sorts the failure by rethrowing it. The two outcomes that the caller must act on go into the
// output parameters; the others set the error message here, and the caller's endLaunch announces
// it.
void GameLaunchController::recordLaunchFailure(const LaunchRun &run, const std::exception_ptr &failure,
                                               std::optional<LauncherWorldGenerationRequest> &worldTypeRequest,
                                               std::optional<GameProcessLaunchException> &startFailure)
{
    const QString &gameId = run.gameId;
    try {
        std::rethrow_exception(failure);
    } catch (const LauncherWorldTypeRequiredException &demand) {
        StartupDiagnostics::record(QStringLiteral("Game launch awaits world type selection: gameId=") + gameId);
        worldTypeRequest.emplace(demand.requestId(), demand.allowedWorldTypes());
    } catch (const GameProcessLaunchException &error) {
        StartupDiagnostics::recordError(QStringLiteral("Game process launch failed for gameId=") + gameId, failure);
        // Copied, since the caller reads it after this handler has ended.
        startFailure.emplace(error);
    } catch (const LauncherApiException &error) {
        StartupDiagnostics::recordError(QStringLiteral("Game server allocation failed for gameId=") + gameId, failure);
        // The exception's message serves as a code and is compared exactly. GAME_SERVER_CRASHED
        // gets its own text; a code not listed here is shown as it came, or through
        // moderationConnectFailureMessage in a review.
        const QString &code = error.message();
        if (code == QLatin1String("ALL_GAME_SERVERS_BUSY"))
            setErrorMessage(strings().allGameServersBusy());
        else if (code == QLatin1String("GAME_CORE_VERSION_UNSUPPORTED"))
            setErrorMessage(strings().gameCoreVersionUnsupported());
        else if (code == QLatin1String("GAME_SERVER_CRASHED"))
            setErrorMessage(strings().gameServerCrashed());
        else
            setErrorMessage(run.review ? moderationConnectFailureMessage(error) : code);
    } catch (...) {
        StartupDiagnostics::recordError(QStringLiteral("Game launch failed for gameId=") + gameId, failure);
        setErrorMessage(launchFailureText(failure));
    }
}

// Every way out clears the launching id before the last notification.
void GameLaunchController::endLaunch(LaunchRun &run)
{
    // The scope exists from beginLaunch on, so this must not run before it.
    run.scope->clear();
    notify();
}

// The first server with a usable host wins. With hosts "  ", none and "h1" the third is taken;
// with no usable host the first entry is returned all the same, and an empty list gives nullopt.
std::optional<LauncherGameServer> GameLaunchController::launchServerFor(const LauncherGame &game) const
{
    const LauncherGameServers &servers = game.servers();
    if (servers.isEmpty())
        return std::nullopt;
    for (const auto &entry : servers) {
        const std::optional<QString> &host = entry.second.host();
        if (host && !host->trimmed().isEmpty())
            return entry.second;
    }
    return servers.first().second;
}

} // namespace velmoro
