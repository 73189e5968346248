/*
 * Brings the client folder in line with the manifest, one shared run at a time. ensureClient
 * starts or joins a run; run wraps install with a cancel token and turns a failure into a final
 * progress record before passing it on. install checks, cleans, downloads and verifies in that
 * order. The token and the cached JAR path are used without a lock, so calls belong on one thread.
 */
#include "core/install/game_client_manager.h"

#include "core/install/client_cleanup.h"
#include "core/install/install_check.h"
#include "core/install/launcher_data_store.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace velmoro {

namespace {

DownloadTaskBuilder clientTask(const AppStrings &strings, const QString &version)
{
    // The id is the same in every run, so the records of a later run concern the same task.
    return {QStringLiteral("client-velmoro"), strings.gameClientTitle(), version};
}

QCoro::Task<> deleteExtraFiles(const QString &folder, const GameClientManifest &manifest)
{
    const QStringList protectedPaths = protectedPathsForJar(manifest.protectedPaths(), manifest.entrypointJar());
    // The keys of thousands of entries are made off the UI thread, and only
    // when the folder has files to compare them with.
    auto deleting = QtConcurrent::run([folder, files = manifest.files, protectedPaths] {
        // The job owns copies of the folder, the list and the paths, as it runs on another thread.
        // The inner function may hold references because it is called only while the job runs.
        return deleteExtraClientFiles(
            folder, [&folder, &files] { return listedClientKeys(folder, files); }, protectedPaths);
    });
    const QString failure = co_await deleting;
    if (!failure.isEmpty())
        throw GameClientManagerException(failure);
}

} // namespace

GameClientManager::GameClientManager(std::shared_ptr<LauncherDataStore> store, ApiFactory apiFactory)
    : m_store(std::move(store))
    , m_apiFactory(std::move(apiFactory))
{}

RuntimeManifestApi &GameClientManager::runtimeApi()
{
    // Made on first use and then kept; without a factory the default one is built.
    if (!m_api)
        m_api = m_apiFactory ? m_apiFactory() : std::make_unique<RuntimeManifestApi>();
    return *m_api;
}

QCoro::Task<std::optional<QString>> GameClientManager::ensureClient(DownloadTaskCallback progress, AppStrings strings)
{
    // Later callers join the run in flight; one that was cancelled is left to end.
    auto starter = [this, progress = std::move(progress), strings = std::move(strings)]() mutable {
        const QString folder = m_store->gameClientDirectory();
        if (!QDir().mkpath(folder)) // before the run exists: no record
            throw GameClientManagerException(QStringLiteral("Cannot create folder: ") + folder);
        return this->run(std::move(progress), std::move(strings));
    };
    auto joined = m_flight.run(std::move(starter));
    co_return co_await joined;
}

void GameClientManager::cancelCurrentDownload()
{
    // Both steps are needed: the token stops the work itself, and the mark keeps later callers
    // from joining a run that is about to end.
    if (m_token)
        m_token->cancel();
    m_flight.markCancelled();
}

QCoro::Task<> GameClientManager::waitForIdle()
{
    return m_flight.waitForIdle();
}

QCoro::Task<std::optional<QString>> GameClientManager::run(DownloadTaskCallback progress, AppStrings strings)
{
    auto token = std::make_shared<DownloadCancelToken>();
    m_token = token;
    QString version;
    std::exception_ptr failure;
    std::optional<QString> jar;
    try {
        jar = co_await install(token, progress, strings, version);
    } catch (...) {
        // Held back so that the token and the flight are released on success and on failure alike.
        failure = std::current_exception();
    }
    // After a cancel, a newer run may have stored its own token here. Clearing that one would
    // leave the newer run without a way to be cancelled.
    if (m_token == token)
        m_token.reset();
    m_flight.release();
    if (!failure)
        co_return jar;
    // The version is still empty when fetching the manifest was what failed.
    const DownloadTaskBuilder task = clientTask(strings, version);
    try {
        // Thrown again just to sort it by type. Cancellation is caught first so that it is
        // reported as cancelled and not as failed.
        std::rethrow_exception(failure);
    } catch (const DownloadCancelledException &) {
        if (progress)
            progress(task(strings, DownloadStatus::cancelled, strings.cancelled(), 0));
    } catch (const std::exception &error) {
        DownloadTask::Changes changes;
        changes.errorMessage = QString::fromUtf8(error.what());
        if (progress)
            progress(task(strings, DownloadStatus::failed, strings.failed(), 0).copyWith(changes));
    }
    // Callers get the original exception as well as the progress record.
    std::rethrow_exception(failure);
}

QCoro::Task<QString> GameClientManager::install(DownloadCancelTokenPtr token, const DownloadTaskCallback &progress,
                                                const AppStrings &strings, QString &version)
{
    const QString folder = m_store->gameClientDirectory();
    const GameClientManifest manifest = co_await runtimeApi().fetchGameManifest();
    version = manifest.version();
    // A cancel made during the fetch takes effect here, before any file is read or deleted.
    token->throwIfCancelled();
    const DownloadTaskBuilder task = clientTask(strings, version);
    const auto report = [&](const DownloadTask &record) {
        if (progress)
            progress(record);
    };
    report(task(strings, DownloadStatus::queued, strings.waiting(), 0));
    // This and the next line throw on a manifest entry or JAR path that is not allowed, so a bad
    // manifest stops the run before the folder is changed.
    const QList<MissingFile> entries = localEntries(folder, manifest.files);
    const QString jarPath = confinedLocalPath(folder, manifest.entrypointJar());
    const QList<MissingFile> missing = co_await missingEntries(entries);
    // Runs before the download because an old file may stand in the way: a leftover file named
    // "lib" would block the folder needed for "lib/a.jar".
    co_await deleteExtraFiles(folder, manifest);
    if (!missing.isEmpty()) {
        co_await downloadMissingFiles(token, missing, downloadingTasks(progress, strings, task), poolOptions);
        token->throwIfCancelled();
    }
    report(task(strings, DownloadStatus::verifying, strings.verifying(), 0.98));
    // Hashes every entry again, not just the downloaded ones, so a file that changed or
    // disappeared since the first check is noticed.
    if (const auto bad = co_await firstUnverified(entries))
        throw GameClientManagerException(QStringLiteral("Client verification failed: ") + bad->file.path);
    // The JAR is named apart from the file list, so a passed hash check does not prove that it
    // exists.
    if (!QFileInfo::exists(jarPath))
        throw GameClientManagerException(QStringLiteral("Client entrypoint was not downloaded: ")
                                         + manifest.entrypointJar());
    // Set only after all checks have passed; a failed run leaves the earlier value as it was.
    m_cachedJarPath = jarPath;
    DownloadTask::Changes counts;
    // Both counts are the full manifest size, even when few or no files had to be downloaded.
    counts.bytesDownloaded = manifest.totalSize;
    counts.totalBytes = manifest.totalSize;
    report(task(strings, DownloadStatus::complete, strings.ready(), 1).copyWith(counts));
    co_return jarPath;
}

} // namespace velmoro
