#include "core/startup/launcher_window_processes.h"

#include "core/startup/notification_hand_off.h"
#include "platform/self_launcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace velmoro {
namespace {

qint64 microsecondsNow(const std::function<QDateTime()> &clock)
{
    if (clock)
        return clock().toMSecsSinceEpoch() * 1000;
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

LauncherWindowProcesses::LauncherWindowProcesses(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{}

QDateTime LauncherWindowProcesses::now() const
{
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTime();
}

platform::ProcessStart LauncherWindowProcesses::startLauncherProcess(const QStringList &arguments)
{
    if (m_services.startLauncherProcess)
        return m_services.startLauncherProcess(arguments);
    return SystemSelfLauncher().startSelfDetached(arguments);
}

platform::ProcessStart LauncherWindowProcesses::startMessengerWindow()
{
    return startLauncherProcess({QStringLiteral("--messenger-window")});
}

void LauncherWindowProcesses::showNotification(MessengerNotificationEvent event)
{
    // A burst of messages starts one window a second at most, showing the
    // latest; the ones in between live on in the messenger's unread counts.
    m_pendingNotification = std::move(event);
    if (m_notificationStartDeferred)
        return;
    const qint64 sinceLast = m_lastNotificationStartAt ? m_lastNotificationStartAt->msecsTo(now()) : -1;
    const qint64 pace = notificationWindowPace.count();
    // Also at once when the clock went back.
    if (sinceLast < 0 || sinceLast >= pace) {
        startPendingNotificationWindow();
        return;
    }
    m_notificationStartDeferred = true;
    auto step = [windows = QPointer<LauncherWindowProcesses>(this)] {
        if (!windows)
            return;
        windows->m_notificationStartDeferred = false;
        windows->startPendingNotificationWindow();
    };
    const std::chrono::milliseconds delay(pace - sinceLast);
    if (m_services.deferStep)
        m_services.deferStep(delay, std::move(step));
    else
        QTimer::singleShot(delay, this, std::move(step));
}

void LauncherWindowProcesses::dropPendingNotification()
{
    m_pendingNotification.reset();
}

void LauncherWindowProcesses::startPendingNotificationWindow()
{
    if (!m_pendingNotification)
        return;
    const MessengerNotificationEvent event = *std::exchange(m_pendingNotification, std::nullopt);
    m_lastNotificationStartAt = now();
    endNotificationWindow();

    const QString folder = m_services.handOffFolder.isEmpty() ? notificationHandOffFolder() : m_services.handOffFolder;
    const QString name = notificationHandOffName(QCoreApplication::applicationPid(), microsecondsNow(m_services.clock));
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

// One window at a time: the previous one goes first. Its hand-off file's
// argument tells it apart from whatever process took over its id since.
void LauncherWindowProcesses::endNotificationWindow()
{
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
}

} // namespace velmoro
