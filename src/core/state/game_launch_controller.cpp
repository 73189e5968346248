// The launch road: guards, Java runtime, window size, game client, server,
// process start, tracking; then the exit watcher and the failure report.
// Game invitations end in the same road.

#include "core/state/session_controller.h"

#include "core/backend/launcher_api.h"
#include "core/launch/desktop_platform_bootstrap.h"
#include "core/launch/game_client_failure_diagnostics.h"
#include "core/launch/game_client_launcher.h"
#include "core/launch/game_client_process.h"
#include "core/launch/game_process_launch_exception.h"
#include "core/startup/startup_diagnostics.h"
#include "core/startup/window_service.h"
#include "core/state/backend_clients.h"

#include <exception>
#include <utility>

namespace velmoro {

namespace {

// The one text of an expired invitation; it has no other language form.
const QString kLaunchInviteExpired = QStringLiteral("Приглашение уже истекло.");
const QString kLaunchInvitedGameUnavailable = QStringLiteral("Invited game is unavailable.");
constexpr qint64 kLaunchInviteByIdLifetimeSeconds = 600;

QString launchFailureText(const std::exception_ptr &error)
{
    return StartupDiagnostics::describeException(error);
}

struct LaunchFailureTexts {
    QString reason;
    QString action;
};

LaunchFailureTexts launchFailureTextsFor(GameClientFailureKind kind, const AppStrings &s)
{
    switch (kind) {
    case GameClientFailureKind::graphicsUnavailable:
        return {s.gameFailureGraphicsUnavailableReason(), s.gameFailureGraphicsUnavailableAction()};
    case GameClientFailureKind::graphicsDriver:
        return {s.gameFailureGraphicsDriverReason(), s.gameFailureGraphicsDriverAction()};
    case GameClientFailureKind::outOfMemory:
        return {s.gameFailureOutOfMemoryReason(), s.gameFailureOutOfMemoryAction()};
    case GameClientFailureKind::missingRuntimeDependency:
        return {s.gameFailureMissingDependencyReason(), s.gameFailureMissingDependencyAction()};
    case GameClientFailureKind::javaRuntime:
        return {s.gameFailureJavaReason(), s.gameFailureJavaAction()};
    case GameClientFailureKind::corruptClientFiles:
        return {s.gameFailureCorruptClientReason(), s.gameFailureCorruptClientAction()};
    case GameClientFailureKind::network:
        return {s.gameFailureNetworkReason(), s.gameFailureNetworkAction()};
    case GameClientFailureKind::accessDenied:
        return {s.gameFailureAccessDeniedReason(), s.gameFailureAccessDeniedAction()};
    case GameClientFailureKind::nativeCrash:
        return {s.gameFailureNativeCrashReason(), s.gameFailureNativeCrashAction()};
    case GameClientFailureKind::unknown:
        break;
    }
    return {s.gameFailureUnknownReason(), s.gameFailureUnknownAction()};
}

// Only a probe that answered says anything about the adapters.
std::optional<QString> launchVideoAdapterText(const GameClientFailureDiagnosis &diagnosis, const AppStrings &s)
{
    const auto &info = diagnosis.graphicsInfo();
    if (!info || !info->probeSucceeded())
        return std::nullopt;
    if (info->adapters().isEmpty())
        return s.gameFailureNoVideoAdapters();
    QStringList names;
    for (const WindowsGraphicsAdapter &adapter : info->adapters()) {
        names.append(adapter.driverVersion()
                         ? adapter.name() + QStringLiteral(" [") + *adapter.driverVersion() + QLatin1Char(']')
                         : adapter.name());
    }
    return names.join(QStringLiteral(", "));
}

std::optional<QString> launchExitCodeText(const GameClientFailureDiagnosis &diagnosis)
{
    if (!diagnosis.exitCode())
        return std::nullopt;
    QString text = QString::number(*diagnosis.exitCode());
    if (diagnosis.windowsStatus())
        text += QStringLiteral(" (") + *diagnosis.windowsStatus() + QLatin1Char(')');
    return text;
}

// While set, Play is ignored; so every way out of a launch must clear it,
// early ends and failures included, before the last notification.
class SessionLaunchScope {
public:
    SessionLaunchScope(std::optional<QString> &field, const quint64 &serialField)
        : m_field(field)
        , m_serialField(serialField)
        , m_serial(serialField)
        , m_gameId(field.value_or(QString()))
    {}
    SessionLaunchScope(const SessionLaunchScope &) = delete;
    SessionLaunchScope &operator=(const SessionLaunchScope &) = delete;
    ~SessionLaunchScope() { clear(); }

    // Leaves a newer launch's id alone (a sign-out cleared ours and another began).
    void clear()
    {
        if (m_serialField == m_serial && m_field == m_gameId)
            m_field.reset();
    }

private:
    std::optional<QString> &m_field;
    const quint64 &m_serialField;
    const quint64 m_serial;
    const QString m_gameId;
};

} // namespace

QCoro::Task<std::optional<LauncherWorldGenerationRequest>>
SessionController::launchGame(LauncherGamePtr game, std::optional<LauncherGameVersion> version,
                              std::optional<QString> worldType, std::optional<QString> requestId)
{
    LaunchOptions options;
    options.version = std::move(version);
    options.worldType = std::move(worldType);
    options.requestId = std::move(requestId);
    auto launching = launchGameWith(std::move(game), std::move(options));
    co_return co_await launching;
}

struct SessionController::LaunchRun {
    LauncherGamePtr game;
    LaunchOptions options;
    QString gameId;
    LauncherUser user;
    LauncherSettings settingsAtStart;
    Generation::Ticket userTicket;
    bool review = false;
    // Set with the launching id, before any notification; it clears the id on every way out.
    std::optional<SessionLaunchScope> scope;
    // Progress of the runtime and client runs; they may outlive this launch.
    DownloadTaskCallback progress;

    // What the steps found, in their order.
    std::optional<QString> javaPath;
    std::optional<GameWindowSize> windowSize = GameWindowSize::fallback();
    std::optional<QString> jarPath;
    std::optional<LauncherGameServer> server;
};

QCoro::Task<std::optional<LauncherWorldGenerationRequest>> SessionController::launchGameWith(LauncherGamePtr game,
                                                                                             LaunchOptions options)
{
    auto alive = keepAlive();
    if (!alive || !game || !launchAllowed())
        co_return std::nullopt;

    // The player this launch is for; a sign-out or another sign-in meanwhile ends it.
    LaunchRun run{.game = game,
                  .options = std::move(options),
                  .gameId = game->id(),
                  .user = *m_user,
                  .settingsAtStart = *m_settings,
                  .userTicket = m_userGeneration.value()};
    run.review = run.options.moderationReview.has_value();
    run.progress = downloadProgressCallback();
    beginLaunch(run);

    // The launch road; a step that answers false has already ended the launch.
    using Step = QCoro::Task<bool> (SessionController::*)(LaunchRun &);
    static constexpr Step steps[] = {&SessionController::ensureLaunchJavaRuntime, &SessionController::sizeGameWindow,
                                     &SessionController::ensureLaunchGameClient, &SessionController::allocateGameServer,
                                     &SessionController::startGameProcess};
    std::exception_ptr failure;
    try {
        for (const Step step : steps) {
            auto running = (this->*step)(run);
            if (!co_await running)
                co_return std::nullopt;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto reporting = reportLaunchFailure(run, std::move(failure));
        co_return co_await reporting;
    }
    endLaunch(run);
    co_return std::nullopt;
}

bool SessionController::launchAllowed()
{
    // Guards, in order.
    if (m_launchingGameId)
        return false;
    std::optional<QString> refusal;
    if (m_runningGame)
        refusal = strings().gameAlreadyRunning(m_runningGame->title());
    else if (isLauncherUpdateActive() || m_launcherUpdateBlocksLaunch)
        refusal = strings().launcherUpdateBlocked();
    else if (!m_user)
        refusal = strings().sessionExpired();
    else if (!m_settings)
        refusal = strings().settingsSaveFailed();
    if (!refusal)
        return true;
    m_errorMessage = std::move(refusal);
    notify();
    return false;
}

void SessionController::beginLaunch(LaunchRun &run)
{
    m_launchingGameId = run.gameId;
    ++m_launchSerial;
    run.scope.emplace(m_launchingGameId, m_launchSerial); // before the first notification can fail
    m_errorMessage.reset();
    m_gameFailureDetails.reset();
    m_gameFailureLogPath.reset();
    StartupDiagnostics::record(QStringLiteral("Game launch requested: gameId=") + run.gameId
                               + QStringLiteral(", version=")
                               + (run.options.version ? run.options.version->name() : QStringLiteral("main")));
    notify();
}

QCoro::Task<bool> SessionController::ensureLaunchJavaRuntime(LaunchRun &run)
{
    auto ensuring = m_services.platformBootstrap.ensureJavaRuntime(run.progress, strings());
    run.javaPath = co_await ensuring;
    if (!launchStillCurrent(run))
        co_return false;
    if (!run.javaPath && m_settings)
        run.javaPath = m_settings->javaExecutablePath();
    if (!run.javaPath) {
        StartupDiagnostics::record(QStringLiteral("Game launch stopped: Java 17 is unavailable"));
        m_errorMessage = strings().playFailedNoJava();
        endLaunch(run);
        co_return false;
    }
    StartupDiagnostics::record(QStringLiteral("Game launch Java runtime ready: ") + *run.javaPath);
    co_return true;
}

QCoro::Task<bool> SessionController::sizeGameWindow(LaunchRun &run)
{
    DesktopWindowService *window = m_services.windowService;
    if (!window)
        co_return true;
    auto sizing = window->gameLaunchSize();
    run.windowSize = co_await sizing;
    co_return launchStillCurrent(run);
}

QCoro::Task<bool> SessionController::ensureLaunchGameClient(LaunchRun &run)
{
    auto ensuring = m_services.platformBootstrap.ensureGameClient(run.progress, strings());
    run.jarPath = co_await ensuring;
    if (!launchStillCurrent(run))
        co_return false;
    if (!run.jarPath) {
        StartupDiagnostics::record(QStringLiteral("Game launch stopped: client JAR is unavailable"));
        m_errorMessage = strings().playFailedNoJar();
        endLaunch(run);
        startGameClientBootstrap(true);
        co_return false;
    }
    StartupDiagnostics::record(QStringLiteral("Game launch client ready: ") + *run.jarPath);
    co_return true;
}

QCoro::Task<bool> SessionController::allocateGameServer(LaunchRun &run)
{
    const LaunchOptions &options = run.options;
    if (run.review) {
        auto connecting = m_services.clients.launcher().connectModerationGame(run.game, run.user, options.version,
                                                                              options.worldType, options.requestId);
        run.server = co_await connecting;
    } else {
        auto connecting = m_services.clients.launcher().connectGame(
            run.game, run.user, options.version, options.worldType,
            options.preferredRequestId ? options.preferredRequestId : options.requestId, options.preferredServerId,
            options.preferredInstance);
        run.server = co_await connecting;
    }
    if (!launchStillCurrent(run))
        co_return false;
    if (!run.server)
        run.server = launchServerFor(*run.game);
    StartupDiagnostics::record(QStringLiteral("Game launch allocation ready: ")
                               + (run.server ? QStringLiteral("server selected") : QStringLiteral("no server")));
    co_return true;
}

QCoro::Task<bool> SessionController::startGameProcess(LaunchRun &run)
{
    const std::optional<LauncherGameVersion> versionToStart =
        run.options.version ? run.options.version : run.game->mainVersion();
    const LauncherSettings settings = m_settings.value_or(run.settingsAtStart);
    auto starting = m_services.platformBootstrap.launchGameProcess(
        *run.game, run.windowSize, *run.jarPath, *run.javaPath, run.server, settings, run.user, versionToStart);
    std::shared_ptr<GameClientProcess> process = co_await starting;
    if (!launchStillCurrent(run))
        co_return false; // forgotten like a sign-out forgets a running game

    const QString logPath = GameClientLauncher::launchLogPathForJar(*run.jarPath);
    trackRunningGame(run.game, process, logPath, run.server);
    StartupDiagnostics::record(QStringLiteral("Game process started: pid=") + QString::number(process->processId())
                               + QStringLiteral(", log=") + logPath);

    m_successMessage = run.review ? strings().moderationGameLaunched() : strings().gameLaunched();
    notify();

    if (DesktopWindowService *window = m_services.windowService) {
        auto minimizing = window->minimize();
        co_await minimizing;
        if (isDisposed())
            co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<LauncherWorldGenerationRequest>>
SessionController::reportLaunchFailure(LaunchRun &run, std::exception_ptr failure)
{
    if (!launchStillCurrent(run))
        co_return std::nullopt; // disposed, or the player it was for has gone
    std::optional<LauncherWorldGenerationRequest> worldTypeRequest;
    std::optional<GameProcessLaunchException> startFailure;
    recordLaunchFailure(run, failure, worldTypeRequest, startFailure);
    if (worldTypeRequest) {
        // No message: the shell asks for the type and launches again.
        endLaunch(run);
        co_return worldTypeRequest;
    }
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

void SessionController::recordLaunchFailure(const LaunchRun &run, const std::exception_ptr &failure,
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
        startFailure.emplace(error);
    } catch (const LauncherApiException &error) {
        StartupDiagnostics::recordError(QStringLiteral("Game server allocation failed for gameId=") + gameId, failure);
        const QString &code = error.message();
        if (code == QLatin1String("ALL_GAME_SERVERS_BUSY"))
            m_errorMessage = strings().allGameServersBusy();
        else if (code == QLatin1String("GAME_CORE_VERSION_UNSUPPORTED"))
            m_errorMessage = strings().gameCoreVersionUnsupported();
        else if (code == QLatin1String("GAME_SERVER_CRASHED"))
            m_errorMessage = strings().gameServerCrashed();
        else
            m_errorMessage = run.review ? moderationConnectFailureMessage(error) : code;
    } catch (...) {
        StartupDiagnostics::recordError(QStringLiteral("Game launch failed for gameId=") + gameId, failure);
        m_errorMessage = launchFailureText(failure);
    }
}

bool SessionController::launchStillCurrent(const LaunchRun &run) const
{
    return !isDisposed() && m_user && m_userGeneration.isCurrent(run.userTicket);
}

// Every way out clears the launching id before the last notification.
void SessionController::endLaunch(LaunchRun &run)
{
    run.scope->clear();
    notify();
}

std::optional<LauncherGameServer> SessionController::launchServerFor(const LauncherGame &game) const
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

void SessionController::trackRunningGame(LauncherGamePtr game, std::shared_ptr<GameClientProcess> process,
                                         QString logPath, std::optional<LauncherGameServer> server)
{
    m_gameProcess = process;
    m_runningGame = std::move(game);
    m_runningServer = std::move(server);
    m_runningPid = process->processId();
    startDetached(waitForGameExit(std::move(process), m_launchSerial, std::move(logPath)),
                  QStringLiteral("game exit watcher"));
}

QCoro::Task<> SessionController::waitForGameExit(std::shared_ptr<GameClientProcess> process, quint64 serial,
                                                 QString logPath)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    try {
        auto exiting = process->exitCode();
        const qint64 code = co_await exiting;
        if (!alive || m_gameProcess != process)
            co_return; // disposed, or forgotten by a sign-out: nothing of ours to restore or report
        m_gameProcess.reset();
        m_runningGame.reset();
        m_runningServer.reset();
        m_runningPid.reset();
        notify();
        if (DesktopWindowService *window = m_services.windowService)
            startDetached(window->restore(), QStringLiteral("restore the launcher window"));
        if (code == 0)
            co_return;
        auto reporting = setGameProcessFailure(code, logPath, QString(), serial);
        co_await reporting;
        if (alive && m_launchSerial == serial)
            notify();
    } catch (...) {
        StartupDiagnostics::recordError(QStringLiteral("Could not observe the game process exit"),
                                        std::current_exception());
    }
}

QCoro::Task<> SessionController::setGameProcessFailure(std::optional<qint64> exitCode, QString logPath,
                                                       QString capturedOutput, std::optional<quint64> expectedSerial)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const GameClientFailureDiagnostics diagnostics;
    auto diagnosing = diagnostics.diagnose(std::move(capturedOutput), exitCode, std::move(logPath));
    const GameClientFailureDiagnosis diagnosis = co_await diagnosing;
    if (!alive)
        co_return;
    if (expectedSerial && *expectedSerial != m_launchSerial)
        co_return; // a newer launch has begun: its state is not ours to overwrite

    const AppStrings s = strings();
    const LaunchFailureTexts texts = launchFailureTextsFor(diagnosis.kind(), s);
    const QString report = s.gameFailureDetails(texts.action, launchExitCodeText(diagnosis), diagnosis.logPath(),
                                                texts.reason, launchVideoAdapterText(diagnosis, s));
    m_gameFailureDetails = report;
    m_errorMessage = report;
    if (diagnosis.logPath().trimmed().isEmpty())
        m_gameFailureLogPath.reset();
    else
        m_gameFailureLogPath = diagnosis.logPath();
    StartupDiagnostics::record(
        QStringLiteral("Game failure diagnosed: kind=") + gameClientFailureKindName(diagnosis.kind())
        + QStringLiteral(", exitCode=")
        + (diagnosis.exitCode() ? QString::number(*diagnosis.exitCode()) : QStringLiteral("null"))
        + QStringLiteral(", status=") + diagnosis.windowsStatus().value_or(QStringLiteral("n/a"))
        + QStringLiteral(", log=") + (diagnosis.logPath().isEmpty() ? QStringLiteral("n/a") : diagnosis.logPath()));
}

QString SessionController::moderationConnectFailureMessage(const LauncherApiException &error) const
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

QCoro::Task<> SessionController::acceptGameInviteById(QString inviteId)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const QString id = inviteId.trimmed();
    if (id.isEmpty())
        co_return;
    if (!m_user) {
        // Taken up by the launcher data load after the next sign-in.
        m_pendingGameInviteId = id;
        co_return;
    }
    m_pendingGameInviteId.reset();
    MessengerGameInvite::Fields fields;
    fields.inviteId = id;
    fields.expiresAt = now().addSecs(kLaunchInviteByIdLifetimeSeconds);
    auto accepting = acceptGameInvite(MessengerGameInvite(std::move(fields)));
    co_await accepting;
}

QCoro::Task<> SessionController::acceptGameInvite(MessengerGameInvite invite)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    if (invite.isExpiredAt(now())) {
        m_errorMessage = kLaunchInviteExpired;
        notify();
        co_return;
    }
    if (!m_user) {
        m_errorMessage = strings().sessionExpired();
        notify();
        co_return;
    }

    const auto findGame = [this](const QString &id) -> LauncherGamePtr {
        for (const LauncherGamePtr &game : m_games) {
            if (game && game->id() == id)
                return game;
        }
        return nullptr;
    };
    // The invitation was accepted for this sign-in; an answer that lands after a
    // sign-out (or another player's sign-in) must neither launch nor leave a text.
    const Generation::Ticket userTicket = m_userGeneration.value();
    const auto stillCurrent = [&] { return alive && m_user && m_userGeneration.isCurrent(userTicket); };
    std::exception_ptr failure;
    try {
        auto accepting = m_services.clients.launcher().acceptGameInvite(invite.inviteId(), *m_user);
        const LauncherAcceptedGameInvite accepted = co_await accepting;
        if (!stillCurrent())
            co_return;
        LauncherGamePtr game = findGame(accepted.gameId());
        if (!game) {
            auto loading = loadLauncherData();
            co_await loading;
            if (!stillCurrent())
                co_return;
            game = findGame(accepted.gameId());
        }
        if (!game)
            throw LauncherApiException(kLaunchInvitedGameUnavailable);
        LaunchOptions options;
        options.preferredServerId = accepted.serverId();
        options.preferredInstance = int(accepted.instance());
        options.preferredRequestId = accepted.requestId();
        auto launching = launchGameWith(std::move(game), std::move(options));
        co_await launching; // a world-type request is not asked for here
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && stillCurrent()) {
        m_errorMessage = launchFailureText(failure);
        notify();
    }
}

} // namespace velmoro
