/*
 * Runs a launcher update from the version query to the handover to the self-updater.
 * checkDownloadAndInstall lets concurrent callers share one run, held in m_inFlight. Within run
 * the order is fixed: query, download, verification of the stored file, then apply. A failure in
 * any step throws and so keeps the later ones from happening. Progress goes out as DownloadTask
 * values built from one shared builder.
 */
#include "core/update/launcher_update_manager.h"

#include "core/install/launcher_data_store.h"
#include "core/net/file_hashing.h"
#include "core/update/launcher_version.h"

#include "velmoro_build_config.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

namespace velmoro {

namespace {

// Reports a stage that has no running byte count. When bytes is given it serves as both downloaded
// and total, so a package of 500 bytes shows as 500 of 500.
void reportFixed(const DownloadTaskCallback &onTask, const DownloadTaskBuilder &builder, const AppStrings &strings,
                 DownloadStatus status, const QString &label, double progress, std::optional<qint64> bytes)
{
    if (!onTask)
        return;
    DownloadTask task = builder(strings, status, label, progress);
    if (bytes) {
        DownloadTask::Changes changes;
        changes.bytesDownloaded = *bytes;
        changes.totalBytes = *bytes;
        task = task.copyWith(changes);
    }
    onTask(task);
}

} // namespace

LauncherUpdateManager::LauncherUpdateManager(std::shared_ptr<LauncherDataStore> store, LauncherSelfUpdater selfUpdater,
                                             RuntimePlatform platform, ApiFactory apiFactory,
                                             VersionSource currentVersion)
    : m_store(std::move(store))
    , m_selfUpdater(std::move(selfUpdater))
    , m_platform(std::move(platform))
    , m_apiFactory(std::move(apiFactory))
    , m_currentVersion(std::move(currentVersion))
{
    // An empty version source means the real running version; run calls m_currentVersion without
    // testing it.
    if (!m_currentVersion)
        m_currentVersion = runningLauncherVersion;
}

// "1.2.0" with build "7" gives "1.2.0+7", the form ParsedLauncherVersion reads; a blank build
// number leaves "1.2.0" without a trailing plus sign.
QString LauncherUpdateManager::currentLauncherVersion(const QString &version, const QString &buildNumber)
{
    const QString build = buildNumber.trimmed();
    return build.isEmpty() ? version : version + QLatin1Char('+') + build;
}

QString LauncherUpdateManager::runningLauncherVersion()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(VELMORO_VERSION_TEXT);
    // Our runner reports no build number of its own.
    return currentLauncherVersion(version, QString());
}

// The client is created on first use and then kept, so the query and the download go through the
// same one. The reference is valid as long as the manager lives.
LauncherUpdateApi &LauncherUpdateManager::api()
{
    if (!m_api)
        m_api = m_apiFactory ? m_apiFactory() : std::make_unique<LauncherUpdateApi>();
    return *m_api;
}

QCoro::Task<> LauncherUpdateManager::checkDownloadAndInstall(DownloadTaskCallback onTask, InfoCallback onInfo,
                                                             AppStrings strings)
{
    // A caller that joins a run has its callbacks and strings dropped. finished() covers a run
    // that is over but still stored, so that it is not joined again.
    if (!m_inFlight || m_inFlight->finished())
        m_inFlight = SharedRun<bool>::start(run(std::move(onTask), std::move(onInfo), std::move(strings)),
                                            [this] { m_inFlight.reset(); });
    // The local copy keeps the run alive across the await, since the end handler resets m_inFlight
    // in the meantime.
    auto current = m_inFlight;
    co_await current->result();
}

QCoro::Task<> LauncherUpdateManager::waitForIdle()
{
    // Copied for the same reason as in checkDownloadAndInstall. ended() is awaited instead of
    // result(), so a failed run does not throw here.
    auto current = m_inFlight;
    if (current)
        co_await current->ended();
}

// Takes its arguments by value because the coroutine can outlive the call that started it. The
// result is true once the package has been handed over and false when there is nothing to install.
QCoro::Task<bool> LauncherUpdateManager::run(DownloadTaskCallback onTask, InfoCallback onInfo, AppStrings strings)
{
    const QString running = m_currentVersion();
    const LauncherUpdateInfo info = co_await api().fetchCurrent(m_platform, running);
    // The backend's flag alone is not enough: the announced version must also rank above the
    // running one. An equal, older or unreadable version ends the run quietly, which also prevents
    // updating to the same version over and over.
    if (!info.updateAvailable || !info.package || !isLauncherVersionNewer(info.currentVersion, running))
        co_return false;
    const LauncherUpdatePackage package = *info.package;
    if (onInfo)
        onInfo(info);

    const DownloadTaskBuilder builder{QStringLiteral("launcher-update"), strings.launcherUpdateTitle(),
                                      info.currentVersion};
    reportFixed(onTask, builder, strings, DownloadStatus::queued, QStringLiteral("Waiting"), 0, std::nullopt);
    const QString packageFile = launcher_update::destinationFile(m_store->launcherUpdatesDirectory(), info, m_platform);
    co_await downloadPackage(package, packageFile, onTask, builder, strings);
    reportFixed(onTask, builder, strings, DownloadStatus::verifying, QStringLiteral("Verifying"), 0.98, package.size);
    co_await verifyPackage(package, packageFile);
    // Reported before apply, because the self-updater ends the process and nothing could be shown
    // afterwards.
    reportFixed(onTask, builder, strings, DownloadStatus::complete, strings.launcherUpdateInstalling(), 1,
                package.size);
    m_selfUpdater.apply(packageFile, info);
    co_return true;
}

QCoro::Task<> LauncherUpdateManager::downloadPackage(const LauncherUpdatePackage &package, const QString &packageFile,
                                                     const DownloadTaskCallback &onTask,
                                                     const DownloadTaskBuilder &builder, const AppStrings &strings)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    qint64 done = 0;
    // The callback holds references to locals and parameters of this coroutine. They stay valid
    // because the download is awaited below and run awaits this method in turn.
    const LauncherUpdateApi::ByteProgress progress = [&](qint64 chunk) {
        done += chunk;
        if (!onTask)
            return;
        // Clamped at 0 for a package without an announced size: after 300 bytes the difference
        // would be -300.
        const qint64 remainingBytes = std::max<qint64>(0, package.size - done);
        onTask(downloadingTask(
            builder, strings,
            measuredProgress(done, package.size, remainingBytes, double(stopwatch.elapsed()) / 1000.0)));
    };
    // Checked while the bytes stream in: a package that is not the one
    // announced never takes the package file's name. A size of 0 or less
    // is not checked; a missing digest reads "null" and never matches.
    ExpectedFile expected;
    if (package.size > 0)
        expected.size = package.size;
    expected.sha256 = package.sha256;
    try {
        // The address, destination and expected values all come from the same answer, so the
        // streamed bytes are compared with what that answer announced.
        co_await api().downloadFile(package.downloadUri, packageFile, progress, expected);
    } catch (const DownloadCheckException &error) {
        if (error.check() == DownloadCheckException::Check::size)
            throw LauncherUpdateException(QString::fromLatin1("Launcher update size mismatch: %1 != %2.")
                                              .arg(error.received())
                                              .arg(package.size));
        throw LauncherUpdateException(QString::fromLatin1("Launcher update checksum mismatch."));
    }
}

// Checks the file on disk once more after the download's own streaming check, since this file is
// what gets installed.
QCoro::Task<> LauncherUpdateManager::verifyPackage(const LauncherUpdatePackage &package, const QString &packageFile)
{
    const QFileInfo file(packageFile);
    if (!file.isFile())
        throw LauncherUpdateException(QString::fromLatin1("Launcher update package was not downloaded."));
    if (package.size > 0 && file.size() != package.size)
        throw LauncherUpdateException(
            QString::fromLatin1("Launcher update size mismatch: %1 != %2.").arg(file.size()).arg(package.size));
    const QString digest = co_await sha256OfFile(packageFile);
    // An empty digest is refused separately, as it would equal an announced sha256 that is empty.
    // The comparison is case-sensitive and relies on readPackage having lower-cased the announced
    // value.
    if (digest.isEmpty() || digest != package.sha256)
        throw LauncherUpdateException(QString::fromLatin1("Launcher update checksum mismatch."));
}

} // namespace velmoro
