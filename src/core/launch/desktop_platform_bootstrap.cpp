/*
 * Puts the Java runtime, game client and launcher update managers behind one object, together with
 * the start of the game process. bind() has to run before the ensure and update operations,
 * because these fetch their manager through an accessor that throws while it is missing.
 * Cancelling, clearing and waiting instead skip a manager that does not exist yet. Progress
 * callbacks and strings are moved on to the manager, whose result comes back through the task.
 */
#include "core/launch/desktop_platform_bootstrap.h"

#include "core/install/game_client_manager.h"
#include "core/install/java_runtime_manager.h"
#include "core/install/launcher_data_store.h"
#include "core/update/launcher_self_updater.h"
#include "core/update/launcher_update_manager.h"
#include "core/utils/state_error.h"

namespace velmoro {

DesktopPlatformBootstrap::DesktopPlatformBootstrap(GameClientLauncher launcher, ManagerFactory factory)
    : m_launcher(std::move(launcher))
    , m_factory(std::move(factory))
{}

// Defaulted here, not in the header, because destroying the unique_ptr members needs the complete
// manager types, which the header only forward-declares.
DesktopPlatformBootstrap::~DesktopPlatformBootstrap() = default;

void DesktopPlatformBootstrap::bind(std::shared_ptr<LauncherDataStore> store)
{
    m_store = std::move(store);
    // Each manager is checked on its own, so a second bind() replaces m_store without rebuilding
    // managers that may have runs in flight. An empty factory function selects the standard
    // manager.
    if (!m_javaRuntime) {
        m_javaRuntime = m_factory.javaRuntime
                            ? m_factory.javaRuntime(m_store)
                            : std::make_unique<JavaRuntimeManager>(m_store, RuntimePlatform::current());
    }
    if (!m_client)
        m_client = m_factory.client ? m_factory.client(m_store) : std::make_unique<GameClientManager>(m_store);
    if (!m_updater) {
        m_updater = m_factory.updater ? m_factory.updater(m_store)
                                      : std::make_unique<LauncherUpdateManager>(m_store, LauncherSelfUpdater(),
                                                                                RuntimePlatform::current());
    }
}

namespace {

// A facade operation that needs the managers before bind().
StateError unboundFacadeError()
{
    return StateError(QStringLiteral("DesktopPlatformBootstrap.bind() was not called."));
}

} // namespace

JavaRuntimeManager &DesktopPlatformBootstrap::runtime_()
{
    if (!m_javaRuntime)
        throw unboundFacadeError();
    return *m_javaRuntime;
}

GameClientManager &DesktopPlatformBootstrap::client_()
{
    if (!m_client)
        throw unboundFacadeError();
    return *m_client;
}

LauncherUpdateManager &DesktopPlatformBootstrap::updater_()
{
    if (!m_updater)
        throw unboundFacadeError();
    return *m_updater;
}

QCoro::Task<std::optional<QString>> DesktopPlatformBootstrap::ensureJavaRuntime(DownloadTaskCallback progress,
                                                                                AppStrings strings)
{
    // The accessor runs inside the coroutine, so a missing bind() reaches the caller as an
    // exception from awaiting the task, not from the call itself.
    JavaRuntimeManager &manager = runtime_();
    co_return co_await manager.ensureJava17(std::move(progress), std::move(strings));
}

QCoro::Task<std::optional<QString>> DesktopPlatformBootstrap::ensureGameClient(DownloadTaskCallback progress,
                                                                               AppStrings strings)
{
    GameClientManager &manager = client_();
    co_return co_await manager.ensureClient(std::move(progress), std::move(strings));
}

QCoro::Task<> DesktopPlatformBootstrap::checkLauncherUpdate(DownloadTaskCallback taskCallback,
                                                            std::function<void(bool)> mandatory, AppStrings strings)
{
    LauncherUpdateManager &manager = updater_();
    // The lambda holds its own copy of the callback and accepts an empty one, so callers not
    // interested in the mandatory flag may pass none.
    auto onInfo = [mandatory](const LauncherUpdateInfo &info) {
        if (mandatory)
            mandatory(info.mandatory);
    };
    co_await manager.checkDownloadAndInstall(std::move(taskCallback), onInfo, std::move(strings));
}

// The reference parameters are not copied into the coroutine frame, so the caller must keep those
// objects alive until the task has completed.
QCoro::Task<std::shared_ptr<GameClientProcess>> DesktopPlatformBootstrap::launchGameProcess(
    const LauncherGame &game, std::optional<GameWindowSize> windowSize, const QString &jarPath, const QString &javaPath,
    const std::optional<LauncherGameServer> &server, const LauncherSettings &settings, const LauncherUser &user,
    const std::optional<LauncherGameVersion> &version)
{
    std::optional<QString> screenshots;
    // Launching does not require bind(): without a store the launcher simply gets no screenshots
    // directory.
    if (m_store)
        screenshots = m_store->screenshotsDirectory();
    co_return co_await m_launcher.launchJar(game, windowSize, jarPath, javaPath, screenshots, server, settings, user,
                                            version);
}

void DesktopPlatformBootstrap::cancelClientDownload()
{
    if (m_client)
        m_client->cancelCurrentDownload();
}

void DesktopPlatformBootstrap::cancelRuntimeDownload()
{
    if (m_javaRuntime)
        m_javaRuntime->cancelCurrentDownload();
}

void DesktopPlatformBootstrap::clearClientCache()
{
    if (m_client)
        m_client->clearCachedJarPath();
}

void DesktopPlatformBootstrap::clearRuntimeCache()
{
    if (m_javaRuntime)
        m_javaRuntime->clearCache();
}

QCoro::Task<> DesktopPlatformBootstrap::waitForDownloadsToEnd()
{
    // The waits run one after the other while both downloads proceed, and m_client is looked at
    // only after the first wait. The updater is left to waitForUpdateCheckToEnd().
    if (m_javaRuntime)
        co_await m_javaRuntime->waitForIdle();
    if (m_client)
        co_await m_client->waitForIdle();
}

QCoro::Task<> DesktopPlatformBootstrap::waitForUpdateCheckToEnd()
{
    if (m_updater)
        co_await m_updater->waitForIdle();
}

} // namespace velmoro
