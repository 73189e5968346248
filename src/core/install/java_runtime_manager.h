#pragma once
// Keeps a verified Java 17 runtime in the runtime folder and gives the path
// of its executable.

#include "core/utils/velmoro_error.h"

#include "core/install/runtime_manifest_api.h"
#include "core/l10n/download_labels.h"
#include "core/launch/process_runner.h"
#include "core/net/download_cancel_token.h"
#include "core/net/download_pool.h"
#include "core/utils/single_flight.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace velmoro {

class LauncherDataStore;

class JavaRuntimeException : public VelmoroError {
public:
    explicit JavaRuntimeException(const QString &message)
        : VelmoroError(message)
    {}
};

// Passes only when the "-version" output names major version 17.
void checkJava17Output(const QString &executable, int exitCode, const QString &output);

class JavaRuntimeManager {
public:
    using ApiFactory = std::function<std::unique_ptr<RuntimeManifestApi>()>;

    JavaRuntimeManager(std::shared_ptr<LauncherDataStore> store, RuntimePlatform platform = RuntimePlatform::current(),
                       ProcessRunner runJavaProcess = runProcess, ApiFactory apiFactory = {});

    // The cached path when its file still exists; else joins or starts the one run.
    QCoro::Task<std::optional<QString>> ensureJava17(DownloadTaskCallback progress, AppStrings strings);
    void cancelCurrentDownload();
    void clearCache() { m_cachedJavaPath.reset(); }
    // Completes when no run is in flight (a cancelled one included); never throws.
    QCoro::Task<> waitForIdle();

    const std::optional<QString> &cachedJavaPath() const { return m_cachedJavaPath; }
    RuntimeManifestApi &runtimeApi();
    // Download settings of the pool; tests shorten the waits.
    DownloadPoolOptions poolOptions{6, {}};

private:
    QCoro::Task<std::optional<QString>> run(DownloadTaskCallback progress, AppStrings strings);
    QCoro::Task<QString> install(DownloadCancelTokenPtr token, const DownloadTaskCallback &progress,
                                 const AppStrings &strings, qint64 &totalSize);
    QCoro::Task<> probe(const QString &folder, const QString &executable);
    DownloadTaskBuilder taskBuilder(const AppStrings &strings) const;

    std::shared_ptr<LauncherDataStore> m_store;
    std::unique_ptr<RuntimeManifestApi> m_api;
    RuntimePlatform m_platform;
    ProcessRunner m_runJavaProcess;
    ApiFactory m_apiFactory;
    SingleFlight<std::optional<QString>> m_flight;
    std::optional<QString> m_cachedJavaPath;
    DownloadCancelTokenPtr m_token;
};

} // namespace velmoro
