#include "core/state/session_controller.h"

#include "core/install/launcher_data_store.h"
#include "core/launch/desktop_platform_bootstrap.h"
#include "core/startup/first_frame_gate.h"
#include "core/startup/startup_diagnostics.h"

#include <QPointer>

namespace velmoro {

namespace {

const QString kDownloadsRuntimeTaskId = QStringLiteral("runtime-java17");
const QString kDownloadsClientTaskId = QStringLiteral("client-velmoro");
const QString kDownloadsUpdateTaskId = QStringLiteral("launcher-update");

using DownloadsEnsure = QCoro::Task<std::optional<QString>> (DesktopPlatformBootstrap::*)(DownloadTaskCallback,
                                                                                          AppStrings);

// A background installation nobody awaits: its result is not used and a
// failure is only logged. It never touches the session, so it may outlive it.
// The first request sets up the network stack (TLS, proxies): the start-up
// runs let the window show its first frame before they begin.
QCoro::Task<> downloadsYieldToTheWindow() { co_await first_frame_gate::wait(); }

QCoro::Task<> downloadsRunInstall(DesktopPlatformBootstrap *bootstrap, DownloadsEnsure ensure,
                                  DownloadTaskCallback progress, AppStrings texts, QString failureContext)
{
    auto turn = downloadsYieldToTheWindow();
    co_await turn;
    try {
        auto installing = (bootstrap->*ensure)(std::move(progress), std::move(texts));
        co_await installing;
    } catch (...) {
        StartupDiagnostics::recordError(failureContext, std::current_exception());
    }
}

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

std::function<void(const DownloadTask &)> SessionController::downloadProgressCallback()
{
    // The runs belong to the platform facade and may report after the session is gone.
    return [self = QPointer<SessionController>(this)](const DownloadTask &task) {
        if (!self || self->isDisposed())
            return;
        self->upsertDownload(task);
        self->notify();
    };
}

void SessionController::upsertDownload(const DownloadTask &task)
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

void SessionController::startJavaRuntimeBootstrap(bool force)
{
    if (!m_backgroundBootstrapsEnabled || (m_javaBootstrapStarted && !force))
        return;
    m_javaBootstrapStarted = true;
    startDetached(downloadsRunInstall(&m_services.platformBootstrap, &DesktopPlatformBootstrap::ensureJavaRuntime,
                                      downloadProgressCallback(), strings(),
                                      QStringLiteral("Background Java runtime bootstrap failed")),
                  QStringLiteral("Background Java runtime bootstrap"));
}

void SessionController::startGameClientBootstrap(bool force)
{
    if (!m_backgroundBootstrapsEnabled || (m_clientBootstrapStarted && !force))
        return;
    m_clientBootstrapStarted = true;
    startDetached(downloadsRunInstall(&m_services.platformBootstrap, &DesktopPlatformBootstrap::ensureGameClient,
                                      downloadProgressCallback(), strings(),
                                      QStringLiteral("Background game client bootstrap failed")),
                  QStringLiteral("Background game client bootstrap"));
}

namespace {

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
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    StartupDiagnostics::recordError(QStringLiteral("Launcher update bootstrap failed"), failure);
    failed(failure);
}

} // namespace

void SessionController::startLauncherUpdateBootstrap()
{
    if (m_updateBootstrapStarted)
        return;
    m_updateBootstrapStarted = true;
    const QPointer<SessionController> self(this);
    // Set without a notification: the task record that follows at once notifies.
    auto mandatory = [self](bool isMandatory) {
        if (self && !self->isDisposed() && isMandatory)
            self->m_launcherUpdateBlocksLaunch = true;
    };
    auto failed = [self](std::exception_ptr error) {
        if (!self || self->isDisposed())
            return;
        const AppStrings texts = self->strings();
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
    startDetached(downloadsRunUpdateCheck(&m_services.platformBootstrap, downloadProgressCallback(),
                                          std::move(mandatory), strings(), std::move(failed)),
                  QStringLiteral("Launcher update bootstrap"));
}

bool SessionController::isLauncherUpdateActive() const
{
    for (const DownloadTask &task : m_downloads) {
        if (task.id() != kDownloadsUpdateTaskId)
            continue;
        const DownloadStatus status = task.status();
        if (status == DownloadStatus::queued || status == DownloadStatus::downloading
            || status == DownloadStatus::verifying)
            return true;
    }
    return false;
}

bool SessionController::canCancelDownload(const DownloadTask &task) const
{
    const bool running = task.status() == DownloadStatus::queued || task.status() == DownloadStatus::downloading;
    return running && (task.id() == kDownloadsRuntimeTaskId || task.id() == kDownloadsClientTaskId);
}

QCoro::Task<> SessionController::cancelDownload(QString taskId)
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
    if (taskId == kDownloadsRuntimeTaskId) {
        m_services.platformBootstrap.cancelRuntimeDownload();
        m_javaBootstrapStarted = false;
    } else {
        m_services.platformBootstrap.cancelClientDownload();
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

QCoro::Task<> SessionController::reinstallDownloadedFiles()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const AppStrings texts = strings();
    if (m_runningGame || m_gameProcess) {
        m_errorMessage = texts.reinstallBlockedByRunningGame();
        notify();
        co_return;
    }
    if (isLauncherUpdateActive()) {
        m_errorMessage = texts.launcherUpdateBlocked();
        notify();
        co_return;
    }
    // Cleared before the busy notification, so no listener sees an old message with it.
    m_errorMessage.reset();
    m_successMessage.reset();
    setBusy(true);
    DesktopPlatformBootstrap &bootstrap = m_services.platformBootstrap;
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
        auto clearing = m_services.dataStore->clearDownloadedContent(m_languageCode);
        co_await clearing;
        if (!alive)
            co_return;
        bootstrap.clearRuntimeCache();
        bootstrap.clearClientCache();
        m_javaBootstrapStarted = false;
        m_clientBootstrapStarted = false;
        m_downloads = {};
        m_successMessage = texts.reinstallStarted();
        notify();
        startJavaRuntimeBootstrap(true);
        startGameClientBootstrap(true);
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed) {
        m_errorMessage = texts.settingsSaveFailed();
        notify();
    }
    setBusy(false);
}

} // namespace velmoro
