#include "core/state/session_controller.h"

namespace velmoro {

QCoro::Task<> SessionController::restoreSavedCredentials(bool) { co_return; }
QCoro::Task<bool> SessionController::signIn(QString, QString) { co_return false; }
QCoro::Task<bool> SessionController::registerAccount(QString, QString, QString) { co_return false; }
QCoro::Task<> SessionController::signOut() { co_return; }
QCoro::Task<> SessionController::restoreSessionFromToken() { co_return; }
void SessionController::handleAuthException(const AuthException &, bool) {}
QCoro::Task<> SessionController::saveCredentials(QString, QString, std::optional<LauncherUser>) { co_return; }
QCoro::Task<> SessionController::sendRegistrationEmail(QString, QString, QString) { co_return; }
QCoro::Task<> SessionController::loadLauncherData() { co_return; }

} // namespace velmoro
