#include "core/state/session_controller.h"

#include "core/backend/messenger_api.h"
#include "core/startup/notification_hand_off.h"
#include "core/state/backend_clients.h"
#include "core/state/messenger_controller.h"
#include "platform/process_start.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <exception>
#include <memory>

namespace velmoro {
namespace {

QString messengerOwnExecutable()
{
    return QCoreApplication::applicationFilePath();
}

// A window process of ours outlives the session that started it (the last
// toast runs on through sign-out and dispose), so the application object owns
// its handle, which frees itself once the process has ended.
void messengerAdoptProcess(QProcess *process)
{
    process->setParent(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    if (process->state() == QProcess::NotRunning)
        process->deleteLater();
}

// The injected starter: a process that is not running has failed to start.
QProcess *messengerStartInjected(const LauncherProcessStarter &starter, const QStringList &arguments,
                                 const QString &window, QString *error)
{
    QProcess *process = nullptr;
    try {
        process = starter(arguments);
    } catch (const std::exception &failure) {
        *error = QString::fromUtf8(failure.what());
        return nullptr;
    } catch (...) {
        *error = QStringLiteral("Unable to start the %1.").arg(window);
        return nullptr;
    }
    if (!process) {
        *error = QStringLiteral("Unable to start the %1.").arg(window);
        return nullptr;
    }
    if (process->state() == QProcess::NotRunning) {
        *error = process->errorString();
        delete process;
        return nullptr;
    }
    return process;
}

// Our own executable as a child whose handle we keep; null when it did not start.
QCoro::Task<QProcess *> messengerStartOwnChild(QStringList arguments)
{
    const QString program = messengerOwnExecutable();
    if (program.isEmpty())
        co_return nullptr;
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto starting = platform::startProcess(*process, QIODevice::ReadOnly);
    const platform::ProcessStart start = co_await starting;
    if (!start.started)
        co_return nullptr;
    co_return process.release();
}

qint64 messengerMicrosecondsNow(const std::function<QDateTime()> &clock)
{
    if (clock)
        return clock().toMSecsSinceEpoch() * 1000;
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

QProcess *SessionController::notificationProcess() const
{
    return m_notificationProcess;
}

int SessionController::unreadMessages() const
{
    return m_messenger ? m_messenger->unreadCount() : 0;
}

QCoro::Task<> SessionController::openMessengerWindow()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const QStringList arguments{QStringLiteral("--messenger-window")};
    QString error;
    bool started = false;
    if (m_services.startLauncherProcess) {
        if (QProcess *process = messengerStartInjected(m_services.startLauncherProcess, arguments,
                                                       QStringLiteral("messenger window"), &error)) {
            messengerAdoptProcess(process);
            started = true;
        }
    } else {
        const QString program = messengerOwnExecutable();
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        const platform::ProcessStart start = platform::startDetached(process);
        started = start.started;
        if (!started)
            error = QStringLiteral("Unable to start %1: %2").arg(program, start.error);
    }
    if (started)
        co_return;
    m_errorMessage = error;
    notify();
}

QCoro::Task<> SessionController::showDesktopMessengerNotification(MessengerNotificationEvent event)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    const Generation::Ticket ticket = m_notificationGeneration.next();
    // The toast being replaced is ended through the handle held since its
    // start and only while it runs: its bare pid may by now name another process.
    if (m_notificationProcess && m_notificationProcess->state() != QProcess::NotRunning)
        m_notificationProcess->kill();
    // A toast ended before it read its file would leave the message behind.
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
        co_return; // dropped silently, as a toast is no more than a hint
    const QString path = *written;
    const QStringList arguments{QStringLiteral("--notification-window"), QStringLiteral("--notification-file=") + path};

    QProcess *process = nullptr;
    if (m_services.startLauncherProcess) {
        process = messengerStartInjected(m_services.startLauncherProcess, arguments,
                                         QStringLiteral("notification window"), &error);
    } else {
        auto starting = messengerStartOwnChild(arguments);
        process = co_await starting;
        if (!alive) {
            // Disposed meanwhile: a started toast still shows its message.
            if (process)
                messengerAdoptProcess(process);
            else
                QFile::remove(path);
            co_return;
        }
        if (process && !m_notificationGeneration.isCurrent(ticket)) {
            // A newer message has replaced this one while it was starting.
            process->kill();
            messengerAdoptProcess(process);
            QFile::remove(path);
            co_return;
        }
    }
    if (!process) {
        QFile::remove(path);
        co_return;
    }
    // A program that turns out not to run leaves no message behind either.
    connect(process, &QProcess::errorOccurred, process, [path](QProcess::ProcessError failure) {
        if (failure == QProcess::FailedToStart)
            QFile::remove(path);
    });
    messengerAdoptProcess(process);
    m_notificationProcess = process;
    m_notificationHandOffFile = path;
}

bool SessionController::canInviteCurrentGame() const
{
    return m_runningGame && m_runningServer && !m_runningServer->id().trimmed().isEmpty();
}

QCoro::Task<> SessionController::sendCurrentGameInvite()
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    if (m_messenger && m_runningGame && m_runningServer) {
        // The messenger refuses quietly without an open dialog or a server id.
        auto inviting = m_messenger->sendGameInvite(*m_runningGame, *m_runningServer);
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
    if (!m_messenger)
        return;
    disconnect(m_messenger.get(), nullptr, this, nullptr);
    m_messenger->dispose();
    m_messenger.reset();
}

} // namespace velmoro
