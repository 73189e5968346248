#pragma once
// The launcher's own window processes started from a session: the messenger
// window, and the notification (toast) windows that show a message on after
// we have exited. At most one toast window a second, one on screen at a time.

#include "core/models/messenger_notification_event.h"
#include "platform/process_start.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace velmoro {

// Starts a launcher process of our own (the messenger and notification
// windows), detached, so it outlives us; tests record the calls instead.
using LauncherProcessStarter = std::function<platform::ProcessStart(const QStringList &arguments)>;
// Ends such a process by its id, only while `marker` is among its arguments.
using LauncherProcessEnder = std::function<void(qint64 processId, const QString &marker)>;
// Runs `step` once, `delay` from now, on this thread.
using LauncherDeferredStep = std::function<void(std::chrono::milliseconds delay, std::function<void()> step)>;

class LauncherWindowProcesses : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Starts the messenger and notification windows; empty = our own executable.
        LauncherProcessStarter startLauncherProcess = {};
        // Ends the previous notification window; empty = platform::endDetached.
        LauncherProcessEnder endLauncherProcess = {};
        // Defers a notification window held back by the one-a-second pace; empty = a timer.
        LauncherDeferredStep deferStep = {};
        // Folder of the notification hand-off files; empty = the per-user default.
        QString handOffFolder = {};
        // Local time; tests pass a fixed one.
        std::function<QDateTime()> clock = {};
    };

    // At most one notification window start per this span; the latest message waits for its turn.
    static constexpr std::chrono::milliseconds notificationWindowPace{1000};

    explicit LauncherWindowProcesses(Services services, QObject *parent = nullptr);

    // Starts a messenger window (each is a process of its own); the caller
    // reports a refusal.
    platform::ProcessStart startMessengerWindow();
    // Shows the message in a toast window, now or when the pace allows. A
    // burst shows its latest message; one that cannot be written or started
    // is dropped silently, as a toast is no more than a hint.
    void showNotification(MessengerNotificationEvent event);
    // Forgets the message waiting for its turn (its player has left).
    void dropPendingNotification();

    // The running notification window's process id, 0 when none was started.
    qint64 notificationProcessId() const { return m_notificationPid; }

private:
    platform::ProcessStart startLauncherProcess(const QStringList &arguments);
    void startPendingNotificationWindow();
    void endNotificationWindow();
    QDateTime now() const;

    Services m_services;
    // The notification window on screen, ended by its id and its hand-off file's
    // argument (which no other process carries); the message waiting for its turn.
    qint64 m_notificationPid = 0;
    QString m_notificationHandOffFile;
    std::optional<MessengerNotificationEvent> m_pendingNotification;
    bool m_notificationStartDeferred = false;
    std::optional<QDateTime> m_lastNotificationStartAt;
};

} // namespace velmoro
