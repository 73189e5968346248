#pragma once
// The one object through which the session reaches the game runtime: the
// Java runtime, the game client, the launcher self-update and the game
// process start. Bound once to the data store, which creates the managers.

#include "core/l10n/download_labels.h"
#include "core/launch/game_client_launcher.h"

#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velmoro {

class GameClientManager;
class JavaRuntimeManager;
class LauncherDataStore;
class LauncherUpdateManager;

class DesktopPlatformBootstrap {
public:
    // Makes the managers; tests pass their own.
    struct ManagerFactory {
        std::function<std::unique_ptr<JavaRuntimeManager>(std::shared_ptr<LauncherDataStore>)> javaRuntime;
        std::function<std::unique_ptr<GameClientManager>(std::shared_ptr<LauncherDataStore>)> client;
        std::function<std::unique_ptr<LauncherUpdateManager>(std::shared_ptr<LauncherDataStore>)> updater;
    };

    explicit DesktopPlatformBootstrap(GameClientLauncher launcher = {}, ManagerFactory factory = {});
    ~DesktopPlatformBootstrap();
    DesktopPlatformBootstrap(const DesktopPlatformBootstrap &) = delete;
    DesktopPlatformBootstrap &operator=(const DesktopPlatformBootstrap &) = delete;

    // Keeps the store; creates each manager only the first time.
    void bind(std::shared_ptr<LauncherDataStore> store);
    bool isBound() const { return m_store != nullptr; }
    const std::shared_ptr<LauncherDataStore> &store() const { return m_store; }

    QCoro::Task<std::optional<QString>> ensureJavaRuntime(DownloadTaskCallback progress, AppStrings strings);
    QCoro::Task<std::optional<QString>> ensureGameClient(DownloadTaskCallback progress, AppStrings strings);
    QCoro::Task<> checkLauncherUpdate(DownloadTaskCallback taskCallback, std::function<void(bool mandatory)> mandatory,
                                      AppStrings strings);
    QCoro::Task<std::shared_ptr<GameClientProcess>>
    launchGameProcess(const LauncherGame &game, std::optional<GameWindowSize> windowSize, const QString &jarPath,
                      const QString &javaPath, const std::optional<LauncherGameServer> &server,
                      const LauncherSettings &settings, const LauncherUser &user,
                      const std::optional<LauncherGameVersion> &version);

    void cancelClientDownload();
    void cancelRuntimeDownload();
    void clearClientCache();
    void clearRuntimeCache();

    // For a reinstall: completes once the runtime and client runs in flight
    // (cancelled ones included) have ended. Never throws.
    QCoro::Task<> waitForDownloadsToEnd();
    // Before the facade goes away while the process runs on (tests): the
    // update check in flight uses its manager. Never throws.
    QCoro::Task<> waitForUpdateCheckToEnd();

    JavaRuntimeManager *javaRuntime() const { return m_javaRuntime.get(); }
    GameClientManager *client() const { return m_client.get(); }
    LauncherUpdateManager *updater() const { return m_updater.get(); }

private:
    JavaRuntimeManager &runtime_();
    GameClientManager &client_();
    LauncherUpdateManager &updater_();

    std::unique_ptr<JavaRuntimeManager> m_javaRuntime;
    std::unique_ptr<GameClientManager> m_client;
    std::unique_ptr<LauncherUpdateManager> m_updater;
    GameClientLauncher m_launcher;
    std::shared_ptr<LauncherDataStore> m_store;
    ManagerFactory m_factory;
};

} // namespace velmoro
