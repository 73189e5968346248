/*
 * Answers the download and start-up calls with fixed results: the two queries return false
 * whatever the state, the two coroutines complete without waiting, and the remaining calls leave
 * the session unchanged.
 */
#include "core/state/session_controller.h"

namespace velmoro {

bool SessionController::isLauncherUpdateActive() const { return false; }
bool SessionController::canCancelDownload(const DownloadTask &) const { return false; }
QCoro::Task<> SessionController::cancelDownload(QString) { co_return; }
QCoro::Task<> SessionController::reinstallDownloadedFiles() { co_return; }
void SessionController::startJavaRuntimeBootstrap(bool) {}
void SessionController::startGameClientBootstrap(bool) {}
void SessionController::startLauncherUpdateBootstrap() {}
void SessionController::upsertDownload(const DownloadTask &) {}

} // namespace velmoro
