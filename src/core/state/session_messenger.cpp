#include "core/state/session_controller.h"

namespace velmoro {

int SessionController::unreadMessages() const { return 0; }
QCoro::Task<> SessionController::openMessengerWindow() { co_return; }
QCoro::Task<> SessionController::showDesktopMessengerNotification(MessengerNotificationEvent) { co_return; }
bool SessionController::canInviteCurrentGame() const { return false; }
QCoro::Task<> SessionController::sendCurrentGameInvite() { co_return; }
void SessionController::ensureMessengerController() {}
void SessionController::releaseMessengerController() {}

} // namespace velmoro
