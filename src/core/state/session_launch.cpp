/*
 * Answers the launch calls with fixed results and touches no session state. A launch completes at
 * once with no world generation request, a server lookup finds none, and the connect failure text
 * is a null string, so a caller has to handle the empty answer in each case. The coroutines finish
 * without suspending, and their arguments, including shared process handles, are dropped unread.
 */
#include "core/state/session_controller.h"

namespace velmoro {

QCoro::Task<std::optional<LauncherWorldGenerationRequest>>
SessionController::launchGame(LauncherGamePtr, std::optional<LauncherGameVersion>, std::optional<QString>, std::optional<QString>) { co_return std::nullopt; }
QCoro::Task<> SessionController::acceptGameInviteById(QString) { co_return; }
QCoro::Task<> SessionController::acceptGameInvite(MessengerGameInvite) { co_return; }
QCoro::Task<std::optional<LauncherWorldGenerationRequest>> SessionController::launchGameWith(LauncherGamePtr, LaunchOptions) { co_return std::nullopt; }
std::optional<LauncherGameServer> SessionController::launchServerFor(const LauncherGame &) const { return std::nullopt; }
void SessionController::trackRunningGame(LauncherGamePtr, std::shared_ptr<GameClientProcess>, QString, std::optional<LauncherGameServer>) {}
QCoro::Task<> SessionController::waitForGameExit(std::shared_ptr<GameClientProcess>, quint64, QString) { co_return; }
QCoro::Task<> SessionController::setGameProcessFailure(std::optional<qint64>, QString, QString, std::optional<quint64>) { co_return; }
QString SessionController::moderationConnectFailureMessage(const LauncherApiException &) const { return {}; }

} // namespace velmoro
