// Background preparation of the Java runtime, the game client and the launcher
// update; the download tasks, cancel and reinstall.

#include "core/state/game_launch_controller.h"

#include "core/backend/launcher_api.h"
#include "core/install/launcher_data_store.h"
#include "core/launch/desktop_platform_bootstrap.h"
#include "core/startup/first_frame_gate.h"
#include "core/startup/startup_diagnostics.h"
#include "core/state/backend_clients.h"
#include "core/state/session_controller.h"

#include <QPointer>

namespace velmoro {

namespace {

// Runs the installs of the Java runtime and the game client and the launcher update check as
// detached coroutines, and keeps the list of download records they report into. Progress comes
// back through one callback that stores a record by its task id and notifies, so the ids below
// decide which record is replaced, cancelled or counted as an update. A started flag for each of
// the three keeps an ordinary second start from running. Cancel clears the flag of its own task,
// while reinstall cancels both installs, waits for them, deletes the files, forgets the caches and
// only then starts afresh.
const QString kDownloadsRuntimeTaskId = QStringLiteral("runtime-java17");
const QString kDownloadsClientTaskId = QStringLiteral("client-velmoro");
const QString kDownloadsUpdateTaskId = QStringLiteral("launcher-update");

using DownloadsEnsure = QCoro::Task<std::optional<QString>> (DesktopPlatformBootstrap::*)(DownloadTaskCallback,
                                                                                          AppStrings);

// A background installation nobody awaits: its result is not used and a
// failure is only logged. It never touches the session, so it may outlive it.
// The first request sets up the network stack (TLS, proxies): the start-up
// runs let the window show its first frame before they begin.
QCoro::Task<> downloadsYieldToTheWindow()
{
    // Goes on only once the first frame gate lets it through, so the install or check behind it
    // does not compete with the window being shown.
    co_await first_frame_gate::wait();
}

// The member pointer picks which installation runs, so the runtime and the client share one road.
// Callback, texts and context are taken by value because the coroutine frame must keep them after
// the starter has returned; the bootstrap is only pointed to and must outlive the run.
QCoro::Task<> downloadsRunInstall(DesktopPlatformBootstrap *bootstrap, DownloadsEnsure ensure,
                                  DownloadTaskCallback progress, AppStrings texts, QString failureContext)
{
    auto turn = downloadsYieldToTheWindow();
    co_await turn;
    try {
        auto installing = (bootstrap->*ensure)(std::move(progress), std::move(texts));
        co_await installing;
    } catch (...) {
        // The exception ends here as a log entry. The started flag stays set, so a failed install
        // is not tried again by an ordinary start, only by a forced one or after cancel or
        // reinstall has cleared the flag.
        StartupDiagnostics::recordError(failureContext, std::current_exception());
    }
}

// Rethrows the stored exception to get its type back: the application's own errors give their
// message as it is, others a general description. The pointer must not be null, since rethrowing a
// null one is undefined.
QString downloadsErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VelmoroError &failure) {
        return failure.message();
    } catch (...) {
        return StartupDiagnostics::describeException(error);
    }
}

} // namespace

std::function<void(const DownloadTask &)> GameLaunchController::downloadProgressCallback()
{
    // The runs belong to the platform facade and may report after the session is gone.
    return [self = QPointer<GameLaunchController>(this)](const DownloadTask &task) {
        // The guarded pointer turns null when the object is destroyed; the disposed check covers
        // the time between disposal and destruction.
        if (!self || self->isDisposed())
            return;
        self->upsertDownload(task);
        self->notify();
    };
}

// Keeps a record's place in the list when it is updated. With the client at 0 and the runtime at
// 1, a new runtime record replaces entry 1, and a record with an id not yet listed goes to the
// front. It does not notify; callers do that after it.
void GameLaunchController::upsertDownload(const DownloadTask &task)
{
    QList<DownloadTask> tasks = m_downloads;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        if (tasks.at(i).id() == task.id()) {
            tasks.replace(i, task);
            m_downloads = tasks;
            return;
        }
    }
    tasks.prepend(task);
    m_downloads = tasks;
}

// With the flag set, a plain call returns and a forced one runs again. With background bootstraps
// disabled both return, and the flag is left as it was.
void GameLaunchController::startJavaRuntimeBootstrap(bool force)
{
    if (!session().backgroundBootstrapsEnabled() || (m_javaBootstrapStarted && !force))
        return;
    // Set before the run starts, so a second request made while the install is still going is
    // turned away.
    m_javaBootstrapStarted = true;
    startDetached(downloadsRunInstall(&m_platformBootstrap, &DesktopPlatformBootstrap::ensureJavaRuntime,
                                      downloadProgressCallback(), strings(),
                                      QStringLiteral("Background Java runtime bootstrap failed")),
                  QStringLiteral("Background Java runtime bootstrap"));
}

// Follows the same rule as the runtime start but with a flag of its own, so either install can be
// cancelled and started again without the other.
void GameLaunchController::startGameClientBootstrap(bool force)
{
    if (!session().backgroundBootstrapsEnabled() || (m_clientBootstrapStarted && !force))
        return;
    m_clientBootstrapStarted = true;
    startDetached(downloadsRunInstall(&m_platformBootstrap, &DesktopPlatformBootstrap::ensureGameClient,
                                      downloadProgressCallback(), strings(),
                                      QStringLiteral("Background game client bootstrap failed")),
                  QStringLiteral("Background game client bootstrap"));
}

void GameLaunchController::restartPreparation()
{
    startJavaRuntimeBootstrap(true);
    startGameClientBootstrap(true);
}

// Drops what is remembered but stops no running install; reinstall therefore cancels and waits
// before it calls this.
void GameLaunchController::forgetPreparedFiles()
{
    m_platformBootstrap.clearRuntimeCache();
    m_platformBootstrap.clearClientCache();
    m_javaBootstrapStarted = false;
    m_clientBootstrapStarted = false;
}

QCoro::Task<> GameLaunchController::loadDownloads()
{
    auto call = beginSignedInCall();
    if (!call)
        co_return;
    if (m_downloads.isEmpty()) {
        auto fetching = m_clients.launcher().fetchDownloads();
        QList<DownloadTask> fetched = co_await fetching;
        // The sign-in may have ended during the request, so its answer is dropped and no
        // preparation starts for it.
        if (!call)
            co_return;
        // Records that arrived while the request ran are newer than its answer.
        if (m_downloads.isEmpty())
            m_downloads = std::move(fetched);
    }
    // Reached with a list already filled as well; the flags make these two calls harmless when the
    // installs were started before.
    startJavaRuntimeBootstrap();
    startGameClientBootstrap();
}

namespace {

// Checks for a launcher update and, unlike the installs, hands a failure on to a callback, so that
// the player sees a failed record as well as the log getting an entry.
QCoro::Task<> downloadsRunUpdateCheck(DesktopPlatformBootstrap *bootstrap, DownloadTaskCallback progress,
                                      std::function<void(bool)> mandatory, AppStrings texts,
                                      std::function<void(std::exception_ptr)> failed)
{
    std::exception_ptr failure;
    auto turn = downloadsYieldToTheWindow();
    co_await turn;
    try {
        auto checking = bootstrap->checkLauncherUpdate(std::move(progress), std::move(mandatory), texts);
        co_await checking;
    } catch (...) {
        // Kept and handled after the try block, so the failure callback runs outside the handler.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    StartupDiagnostics::recordError(QStringLiteral("Launcher update bootstrap failed"), failure);
    failed(failure);
}

} // namespace

void GameLaunchController::startLauncherUpdateBootstrap()
{
    if (m_updateBootstrapStarted)
        return;
    m_updateBootstrapStarted = true;
    const QPointer<GameLaunchController> self(this);
    // Set without a notification: the task record that follows at once notifies.
    auto mandatory = [self](bool isMandatory) {
        // Only a true answer is acted on: a false one does not lift a block that was set earlier.
        if (self && !self->isDisposed() && isMandatory)
            self->m_launcherUpdateBlocksLaunch = true;
    };
    auto failed = [self](std::exception_ptr error) {
        if (!self || self->isDisposed())
            return;
        const AppStrings texts = self->strings();
        // Takes the place of the check's progress record if there is one, so the list does not go
        // on showing the update as active.
        self->upsertDownload(DownloadTask({
            .id = kDownloadsUpdateTaskId,
            .title = texts.launcherUpdateTitle(),
            .currentVersion = QString(),
            .status = DownloadStatus::failed,
            .progress = 0,
            .speedLabel = QStringLiteral("0 MB/s"),
            .remainingLabel = texts.failed(),
            .bytesDownloaded = 0,
            .totalBytes = 0,
            .errorMessage = downloadsErrorText(error),
        }));
        self->notify();
    };
    startDetached(downloadsRunUpdateCheck(&m_platformBootstrap, downloadProgressCallback(), std::move(mandatory),
                                          strings(), std::move(failed)),
                  QStringLiteral("Launcher update bootstrap"));
}

bool GameLaunchController::isLauncherUpdateActive() const
{
    for (const DownloadTask &task : m_downloads) {
        if (task.id() != kDownloadsUpdateTaskId)
            continue;
        const DownloadStatus status = task.status();
        // Verifying counts as active here, although it is no longer cancellable for the other
        // tasks.
        if (status == DownloadStatus::queued || status == DownloadStatus::downloading
            || status == DownloadStatus::verifying)
            return true;
    }
    return false;
}

// Allows cancelling while a task is queued or downloading, and just for the runtime and the
// client. A launcher update cannot be cancelled, nor can a task that has reached verifying.
bool GameLaunchController::canCancelDownload(const DownloadTask &task) const
{
    const bool running = task.status() == DownloadStatus::queued || task.status() == DownloadStatus::downloading;
    return running && (task.id() == kDownloadsRuntimeTaskId || task.id() == kDownloadsClientTaskId);
}

QCoro::Task<> GameLaunchController::cancelDownload(QString taskId)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_downloads.size(); ++i) {
        if (m_downloads.at(i).id() == taskId) {
            index = i;
            break;
        }
    }
    if (index < 0 || !canCancelDownload(m_downloads.at(index)))
        co_return;
    // The check above let through just two ids, so the else branch can only be the client.
    if (taskId == kDownloadsRuntimeTaskId) {
        m_platformBootstrap.cancelRuntimeDownload();
        // Cleared so that the next ordinary start may install the runtime again.
        m_javaBootstrapStarted = false;
    } else {
        m_platformBootstrap.cancelClientDownload();
        m_clientBootstrapStarted = false;
    }
    DownloadTask::Changes changes;
    changes.status = DownloadStatus::cancelled;
    changes.progress = 0;
    changes.speedLabel = QStringLiteral("0 MB/s");
    changes.remainingLabel = strings().cancelled();
    QList<DownloadTask> tasks = m_downloads;
    tasks.replace(index, tasks.at(index).copyWith(changes)); // a copy carries no error message
    m_downloads = tasks;
    notify();
}

QCoro::Task<> GameLaunchController::reinstallDownloadedFiles()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const AppStrings texts = strings();
    if (m_runningGame || m_gameProcess) {
        setErrorMessage(texts.reinstallBlockedByRunningGame());
        notify();
        co_return;
    }
    if (isLauncherUpdateActive()) {
        setErrorMessage(texts.launcherUpdateBlocked());
        notify();
        co_return;
    }
    // Cleared before the busy notification, so no listener sees an old message with it.
    setErrorMessage(std::nullopt);
    setSuccessMessage(std::nullopt);
    setBusy(true);
    DesktopPlatformBootstrap &bootstrap = m_platformBootstrap;
    // Remembered here and reported after the try block, once it is known that the controller still
    // exists.
    bool failed = false;
    try {
        bootstrap.cancelRuntimeDownload();
        bootstrap.cancelClientDownload();
        // The cancelled runs must have ended before their files go: one still
        // in flight would verify deleted files and report into the new list.
        try {
            auto ending = bootstrap.waitForDownloadsToEnd();
            co_await ending;
        } catch (...) {}
        if (!alive)
            co_return;
        auto clearing = m_dataStore->clearDownloadedContent(session().languageCode());
        co_await clearing;
        if (!alive)
            co_return;
        forgetPreparedFiles();
        // Emptied before the restart, so the records of the new runs go into a fresh list and old
        // ones do not linger.
        m_downloads = {};
        setSuccessMessage(texts.reinstallStarted());
        notify();
        restartPreparation();
    } catch (...) {
        failed = true;
    }
    // An exception may also arrive after disposal, so the check is repeated before the session is
    // touched.
    if (!alive)
        co_return;
    if (failed) {
        setErrorMessage(texts.settingsSaveFailed());
        notify();
    }
    // Reached after success and failure alike; the returns that skip it after the busy flag was
    // set are those of a controller no longer alive.
    setBusy(false);
}

} // namespace velmoro
