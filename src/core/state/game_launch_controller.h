#pragma once
// The launch and its downloads, a feature the session owns: the launch road in
// named steps, the running game and its exit, the failure report, game
// invitations and the review launch; the background preparation of the Java
// runtime, the game client and the launcher update, the download tasks,
// cancel and reinstall.
//
//   game_launch_controller.cpp   construction, launch road and its failures
//   game_launch_running.cpp      running game, exit watcher, failure report
//   game_launch_invites.cpp      game invitations, review launch
//   game_launch_downloads.cpp    background preparation, download tasks, reinstall

#include "core/models/download_task.h"
#include "core/models/launcher_game.h"
#include "core/models/launcher_game_server.h"
#include "core/models/launcher_game_version.h"
#include "core/models/launcher_world_generation_request.h"
#include "core/models/messenger_game_invite.h"
#include "core/models/moderation_review.h"
#include "core/state/session_feature.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velmoro {

class BackendClients;
class DesktopPlatformBootstrap;
class DesktopWindowService;
class GameClientProcess;
class GameProcessLaunchException;
class LauncherApiException;
class LauncherDataStore;

class GameLaunchController : public SessionFeature {
    Q_OBJECT
public:
    // The session's services the launch uses; all outlive the session.
    GameLaunchController(SessionController &session, BackendClients &clients,
                         std::shared_ptr<LauncherDataStore> dataStore, DesktopPlatformBootstrap &platformBootstrap,
                         DesktopWindowService *windowService);

    // ---- fields -------------------------------------------------------------
    // Set while a launch (or the version picker) runs: Play is ignored meanwhile.
    const std::optional<QString> &launchingGameId() const { return m_launchingGameId; }
    bool isLaunchingGame(const QString &gameId) const { return m_launchingGameId == gameId; }
    // Moves on at every launch; a failure report of an older one is dropped.
    quint64 launchSerial() const { return m_launchSerial; }
    GameClientProcess *gameProcess() const { return m_gameProcess.get(); }
    const LauncherGamePtr &runningGame() const { return m_runningGame; }
    const std::optional<LauncherGameServer> &runningServer() const { return m_runningServer; }
    const std::optional<qint64> &runningPid() const { return m_runningPid; }
    // The last game failure's report (also the session's error text) and its log.
    const std::optional<QString> &gameFailureDetails() const { return m_gameFailureDetails; }
    const std::optional<QString> &gameFailureLogPath() const { return m_gameFailureLogPath; }
    // An invitation that came while signed out, taken up after the next sign-in.
    const std::optional<QString> &pendingGameInviteId() const { return m_pendingGameInviteId; }
    const QList<DownloadTask> &downloads() const { return m_downloads; }
    bool javaBootstrapStarted() const { return m_javaBootstrapStarted; }
    bool clientBootstrapStarted() const { return m_clientBootstrapStarted; }
    bool updateBootstrapStarted() const { return m_updateBootstrapStarted; }
    bool launcherUpdateBlocksLaunch() const { return m_launcherUpdateBlocksLaunch; }

    // ---- launch ------------------------------------------------------------------
    struct LaunchOptions {
        std::optional<LauncherGameVersion> version;
        std::optional<QString> worldType;
        std::optional<QString> requestId;
        std::optional<QString> preferredServerId;
        std::optional<int> preferredInstance;
        std::optional<QString> preferredRequestId;
        std::optional<ModerationReview> moderationReview;
    };
    // Play: a world-type request when the player must choose a world type first.
    QCoro::Task<std::optional<LauncherWorldGenerationRequest>>
    launchGame(LauncherGamePtr game, std::optional<LauncherGameVersion> version = std::nullopt,
               std::optional<QString> worldType = std::nullopt, std::optional<QString> requestId = std::nullopt);
    // A moderator's launch of a version under review; the same road.
    QCoro::Task<std::optional<LauncherWorldGenerationRequest>>
    launchModerationReview(ModerationReview review, std::optional<QString> requestId = std::nullopt,
                           std::optional<QString> worldType = std::nullopt);
    QCoro::Task<> acceptGameInviteById(QString inviteId);
    QCoro::Task<> acceptGameInvite(MessengerGameInvite invite);

    // ---- downloads and self-update ---------------------------------------------
    bool isLauncherUpdateActive() const;
    bool canCancelDownload(const DownloadTask &task) const;
    QCoro::Task<> cancelDownload(QString taskId);
    QCoro::Task<> reinstallDownloadedFiles();

private:
    // The session's hooks, below, are its own steps' parts of this feature.
    friend class SessionController;

    void clearSignedInState() override;
    // The catalogue's version picker holds the launching id while it loads;
    // released only while it is still that id.
    void holdLaunchingGame(const QString &gameId);
    void releaseLaunchingGame(const QString &gameId);
    // Part of clearing the session's error; never notifies.
    void clearGameFailure();
    // Sign-out forgets an invitation waiting for a sign-in.
    void forgetPendingGameInvite() { m_pendingGameInviteId.reset(); }
    // The launcher data load: the waiting invitation is taken up.
    void takeUpPendingGameInvite();

    // game_launch_controller.cpp
    QCoro::Task<std::optional<LauncherWorldGenerationRequest>> launchGameWith(LauncherGamePtr game,
                                                                              LaunchOptions options);
    // One launch in flight: whom it is for, the scope of the launching id and what the steps found.
    struct LaunchRun;
    // The steps of a launch, in order, each logging its line. A step that answers false has ended
    // the launch: with its message shown, or quietly when the player it was for has gone.
    bool launchAllowed();
    void beginLaunch(LaunchRun &run);
    QCoro::Task<bool> ensureLaunchJavaRuntime(LaunchRun &run);
    QCoro::Task<bool> sizeGameWindow(LaunchRun &run);
    QCoro::Task<bool> ensureLaunchGameClient(LaunchRun &run);
    QCoro::Task<bool> allocateGameServer(LaunchRun &run);
    QCoro::Task<bool> startGameProcess(LaunchRun &run);
    QCoro::Task<std::optional<LauncherWorldGenerationRequest>> reportLaunchFailure(LaunchRun &run,
                                                                                   std::exception_ptr failure);
    void recordLaunchFailure(const LaunchRun &run, const std::exception_ptr &failure,
                             std::optional<LauncherWorldGenerationRequest> &worldTypeRequest,
                             std::optional<GameProcessLaunchException> &startFailure);
    void endLaunch(LaunchRun &run);
    std::optional<LauncherGameServer> launchServerFor(const LauncherGame &game) const;

    // game_launch_running.cpp
    void trackRunningGame(LauncherGamePtr game, std::shared_ptr<GameClientProcess> process, QString logPath,
                          std::optional<LauncherGameServer> server);
    QCoro::Task<> waitForGameExit(std::shared_ptr<GameClientProcess> process, quint64 serial, QString logPath);
    QCoro::Task<> setGameProcessFailure(std::optional<qint64> exitCode, QString logPath, QString capturedOutput = {},
                                        std::optional<quint64> expectedSerial = std::nullopt);

    // game_launch_invites.cpp
    QString moderationConnectFailureMessage(const LauncherApiException &error) const;

    // game_launch_downloads.cpp: the session starts the preparation at start-up and
    // sign-in, and starts it again after a settings change.
    void startJavaRuntimeBootstrap(bool force = false);
    void startGameClientBootstrap(bool force = false);
    void startLauncherUpdateBootstrap();
    // The runtime and the client, both started afresh.
    void restartPreparation();
    // Their files moved or went: the caches and started flags are dropped.
    void forgetPreparedFiles();
    // After a sign-in: the download list (once), then the runtime and client preparation.
    QCoro::Task<> loadDownloads();
    void upsertDownload(const DownloadTask &task);
    // The progress callback of every preparation run: upserts and notifies;
    // safe to call after the controller is disposed or gone.
    std::function<void(const DownloadTask &)> downloadProgressCallback();

    BackendClients &m_clients;
    std::shared_ptr<LauncherDataStore> m_dataStore;
    DesktopPlatformBootstrap &m_platformBootstrap;
    // Absent where no window is minimised around a game (tests).
    DesktopWindowService *m_windowService;

    QList<DownloadTask> m_downloads;
    bool m_javaBootstrapStarted = false;
    bool m_clientBootstrapStarted = false;
    bool m_updateBootstrapStarted = false;
    bool m_launcherUpdateBlocksLaunch = false;
    std::optional<QString> m_launchingGameId;
    quint64 m_launchSerial = 0;
    std::shared_ptr<GameClientProcess> m_gameProcess;
    LauncherGamePtr m_runningGame;
    std::optional<LauncherGameServer> m_runningServer;
    std::optional<qint64> m_runningPid;
    std::optional<QString> m_gameFailureDetails;
    std::optional<QString> m_gameFailureLogPath;
    std::optional<QString> m_pendingGameInviteId;
};

} // namespace velmoro
