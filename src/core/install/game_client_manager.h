#pragma once
// Keeps the installed game client equal to the current game version's
// manifest and gives the path of its entry JAR.

#include "core/utils/velmoro_error.h"

#include "core/install/runtime_manifest_api.h"
#include "core/l10n/download_labels.h"
#include "core/net/download_cancel_token.h"
#include "core/net/download_pool.h"
#include "core/utils/single_flight.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace velmoro {

class LauncherDataStore;

class GameClientManagerException : public VelmoroError {
public:
    explicit GameClientManagerException(const QString &message)
        : VelmoroError(message)
    {}
};

class GameClientManager {
public:
    using ApiFactory = std::function<std::unique_ptr<RuntimeManifestApi>()>;

    explicit GameClientManager(std::shared_ptr<LauncherDataStore> store, ApiFactory apiFactory = {});

    // Joins the run in flight or starts one: fetch, check, clean up, download, verify.
    QCoro::Task<std::optional<QString>> ensureClient(DownloadTaskCallback progress, AppStrings strings);
    void cancelCurrentDownload();
    // Completes when no run is in flight (a cancelled one included); never throws.
    QCoro::Task<> waitForIdle();

    const std::optional<QString> &cachedJarPath() const { return m_cachedJarPath; }
    void clearCachedJarPath() { m_cachedJarPath.reset(); }
    RuntimeManifestApi &runtimeApi();
    DownloadPoolOptions poolOptions{8, {}};

private:
    QCoro::Task<std::optional<QString>> run(DownloadTaskCallback progress, AppStrings strings);
    QCoro::Task<QString> install(DownloadCancelTokenPtr token, const DownloadTaskCallback &progress,
                                 const AppStrings &strings, QString &version);

    std::shared_ptr<LauncherDataStore> m_store;
    std::unique_ptr<RuntimeManifestApi> m_api;
    ApiFactory m_apiFactory;
    SingleFlight<std::optional<QString>> m_flight;
    std::optional<QString> m_cachedJarPath;
    DownloadCancelTokenPtr m_token;
};

} // namespace velmoro
