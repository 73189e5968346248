#include "core/state/session_controller.h"

#include "core/backend/messenger_api.h"
#include "core/state/backend_clients.h"
#include "core/state/messenger/messenger_controller.h"

#include <memory>
#include <utility>

namespace velmoro {

int SessionController::unreadMessages() const
{
    return m_messenger ? m_messenger->unreadCount() : 0;
}

QCoro::Task<> SessionController::openMessengerWindow()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const platform::ProcessStart start = m_windows.startMessengerWindow();
    if (start.started)
        co_return;
    m_errorMessage = start.error.isEmpty() ? QStringLiteral("Unable to start the messenger window.") : start.error;
    notify();
}

QCoro::Task<> SessionController::showDesktopMessengerNotification(MessengerNotificationEvent event)
{
    if (isDisposed())
        co_return;
    m_windows.showNotification(std::move(event));
}

bool SessionController::canInviteCurrentGame() const
{
    const std::optional<LauncherGameServer> &server = m_gameLaunch->runningServer();
    return m_gameLaunch->runningGame() && server && !server->id().trimmed().isEmpty();
}

QCoro::Task<> SessionController::sendCurrentGameInvite()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const LauncherGamePtr &game = m_gameLaunch->runningGame();
    const std::optional<LauncherGameServer> &server = m_gameLaunch->runningServer();
    if (m_messenger && game && server) {
        // The messenger refuses quietly without an open dialog or a server id.
        auto inviting = m_messenger->sendGameInvite(*game, *server);
        co_await inviting;
        co_return;
    }
    // The same words in every interface language.
    m_errorMessage = QStringLiteral("Сначала войдите в игру.");
    notify();
}

void SessionController::ensureMessengerController()
{
    if (!m_user)
        return;
    if (m_messenger) {
        // The same account and token keep its state; another one starts it afresh.
        startDetached(m_messenger->updateUser(*m_user), QStringLiteral("messenger user update"));
        return;
    }
    MessengerControllerOptions options;
    options.clock = m_services.clock;
    m_messenger = std::shared_ptr<MessengerController>(
        new MessengerController(m_services.clients.messenger(), *m_user, std::move(options)), Controller::Release{});
    // Every change of the messenger is a change of the session.
    connect(m_messenger.get(), &MessengerController::changed, this, [this] { notify(); });
    startDetached(m_messenger->initialize(), QStringLiteral("messenger initialize"));
}

void SessionController::releaseMessengerController()
{
    // A message still waiting for its window belongs to the player who leaves.
    m_windows.dropPendingNotification();
    if (!m_messenger)
        return;
    disconnect(m_messenger.get(), nullptr, this, nullptr);
    m_messenger->dispose();
    m_messenger.reset();
}

} // namespace velmoro
