#pragma once
// Keeps the installed launcher current: asks the backend for a newer version,
// downloads and verifies the package with progress, and hands it to the
// self-updater, which ends the process.

#include "core/install/runtime_platform.h"
#include "core/l10n/download_labels.h"
#include "core/l10n/launcher_localizations.h"
#include "core/update/launcher_self_updater.h"
#include "core/update/launcher_update_api.h"
#include "core/utils/shared_run.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace velmoro {

class LauncherDataStore;

class LauncherUpdateManager {
public:
    using InfoCallback = std::function<void(const LauncherUpdateInfo &)>;
    using ApiFactory = std::function<std::unique_ptr<LauncherUpdateApi>()>;
    using VersionSource = std::function<QString()>;

    LauncherUpdateManager(std::shared_ptr<LauncherDataStore> store, LauncherSelfUpdater selfUpdater = {},
                          RuntimePlatform platform = RuntimePlatform::current(), ApiFactory apiFactory = {},
                          VersionSource currentVersion = {});

    // Joins the run in flight (its callers' callbacks only), or starts one.
    QCoro::Task<> checkDownloadAndInstall(DownloadTaskCallback onTask, InfoCallback onInfo, AppStrings strings);
    // Completes when no check is in flight; never throws. The run uses the
    // manager, so an owner that goes away first waits for this.
    QCoro::Task<> waitForIdle();

    LauncherUpdateApi &api();

    // The running version + "+" + build number when there is one.
    static QString currentLauncherVersion(const QString &version, const QString &buildNumber);
    static QString runningLauncherVersion();

private:
    QCoro::Task<bool> run(DownloadTaskCallback onTask, InfoCallback onInfo, AppStrings strings);
    QCoro::Task<> downloadPackage(const LauncherUpdatePackage &package, const QString &packageFile,
                                  const DownloadTaskCallback &onTask, const DownloadTaskBuilder &builder,
                                  const AppStrings &strings);
    static QCoro::Task<> verifyPackage(const LauncherUpdatePackage &package, const QString &packageFile);

    std::shared_ptr<LauncherDataStore> m_store;
    LauncherSelfUpdater m_selfUpdater;
    RuntimePlatform m_platform;
    ApiFactory m_apiFactory;
    VersionSource m_currentVersion;
    std::unique_ptr<LauncherUpdateApi> m_api;
    std::shared_ptr<SharedRun<bool>> m_inFlight;
};

} // namespace velmoro
