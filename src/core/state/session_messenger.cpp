#include "core/state/session_controller.h"

#include "core/backend/messenger_api.h"
#include "core/startup/notification_hand_off.h"
#include "core/state/backend_clients.h"
#include "core/state/messenger_controller.h"
#include "platform/process_start.h"
#include "platform/self_launcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <utility>

namespace velmoro {
namespace {

qint64 messengerMicrosecondsNow(const std::function<QDateTime()> &clock)
{
    if (clock)
        return clock().toMSecsSinceEpoch() * 1000;
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

int SessionController::unreadMessages() const
{
    return m_messenger ? m_messenger->unreadCount() : 0;
}

platform::ProcessStart SessionController::startLauncherProcess(const QStringList &arguments)
{
    if (m_services.startLauncherProcess)
        return m_services.startLauncherProcess(arguments);
    return SystemSelfLauncher().startSelfDetached(arguments);
}

QCoro::Task<> SessionController::openMessengerWindow()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const platform::ProcessStart start = startLauncherProcess({QStringLiteral("--messenger-window")});
    if (start.started)
        co_return;
    m_errorMessage = start.error.isEmpty() ? QStringLiteral("Unable to start the messenger window.") : start.error;
    notify();
}

QCoro::Task<> SessionController::showDesktopMessengerNotification(MessengerNotificationEvent event)
{
    if (isDisposed())
        co_return;
    // A burst of messages starts one window a second at most, showing the
    // latest; the ones in between live on in the messenger's unread counts.
    m_pendingNotification = std::move(event);
    if (m_notificationStartDeferred)
        co_return;
    const QDateTime now = m_services.clock ? m_services.clock() : QDateTime::currentDateTime();
    const qint64 sinceLast = m_lastNotificationStartAt ? m_lastNotificationStartAt->msecsTo(now) : -1;
    const qint64 pace = notificationWindowPace.count();
    // Also at once when the clock went back.
    if (sinceLast < 0 || sinceLast >= pace) {
        startPendingNotificationWindow();
        co_return;
    }
    m_notificationStartDeferred = true;
    auto step = [session = QPointer<SessionController>(this)] {
        if (!session || session->isDisposed())
            return;
        session->m_notificationStartDeferred = false;
        session->startPendingNotificationWindow();
    };
    const std::chrono::milliseconds delay(pace - sinceLast);
    if (m_services.deferStep)
        m_services.deferStep(delay, std::move(step));
    else
        QTimer::singleShot(delay, this, std::move(step));
}

void SessionController::startPendingNotificationWindow()
{
    if (!m_pendingNotification)
        return;
    const MessengerNotificationEvent event = *std::exchange(m_pendingNotification, std::nullopt);
    m_lastNotificationStartAt = m_services.clock ? m_services.clock() : QDateTime::currentDateTime();

    // One window at a time: the previous one goes first. Its hand-off file's
    // argument tells it apart from whatever process took over its id since.
    if (m_notificationPid > 0) {
        const QString marker = QStringLiteral("--notification-file=") + m_notificationHandOffFile;
        if (m_services.endLauncherProcess)
            m_services.endLauncherProcess(m_notificationPid, marker);
        else
            platform::endDetached(m_notificationPid, marker);
        m_notificationPid = 0;
    }
    // A window ended before it read its file would leave the message behind.
    if (!m_notificationHandOffFile.isEmpty()) {
        QFile::remove(m_notificationHandOffFile);
        m_notificationHandOffFile.clear();
    }

    const QString folder = m_services.handOffFolder.isEmpty() ? notificationHandOffFolder() : m_services.handOffFolder;
    const QString name =
        notificationHandOffName(QCoreApplication::applicationPid(), messengerMicrosecondsNow(m_services.clock));
    QString error;
    const std::optional<QString> written = writeNotificationFile(
        folder, name, notificationHandOffContent(event.dialogId(), event.title(), event.body()), &error);
    if (!written)
        return; // dropped silently, as a toast is no more than a hint
    const QString path = *written;
    // Detached: the window shows its message on after we have exited.
    const platform::ProcessStart start =
        startLauncherProcess({QStringLiteral("--notification-window"), QStringLiteral("--notification-file=") + path});
    if (!start.started) {
        QFile::remove(path);
        return;
    }
    m_notificationPid = start.processId;
    m_notificationHandOffFile = path;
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
    m_pendingNotification.reset();
    if (!m_messenger)
        return;
    disconnect(m_messenger.get(), nullptr, this, nullptr);
    m_messenger->dispose();
    m_messenger.reset();
}

} // namespace velmoro
