// The running game: its tracking, the exit watcher and the failure report
// that diagnoses the game's output and log.

#include "core/state/game_launch_controller.h"

#include "core/launch/game_client_failure_diagnostics.h"
#include "core/launch/game_client_process.h"
#include "core/startup/startup_diagnostics.h"
#include "core/startup/window_service.h"
#include "core/state/session_controller.h"

#include <utility>

namespace velmoro {

namespace {

// Follows a started game until it exits and turns a bad exit into a report for the player.
// Tracking stores the process and its game, then starts a detached watcher that clears this state
// at the exit, restores the window and, for a code other than zero, has the output and log
// diagnosed. The diagnosis is matched to a reason and an action in the player's language. The
// launch serial ties a report to its launch, so a late one cannot overwrite the state of a newer
// launch.
struct LaunchFailureTexts {
    QString reason;
    QString action;
};

// The switch has no default, so a compiler that warns about unhandled enumerators points out a
// newly added kind. Until it gets a case, such a kind receives the unknown texts.
LaunchFailureTexts launchFailureTextsFor(GameClientFailureKind kind, const AppStrings &s)
{
    switch (kind) {
    case GameClientFailureKind::graphicsUnavailable:
        return {s.gameFailureGraphicsUnavailableReason(), s.gameFailureGraphicsUnavailableAction()};
    case GameClientFailureKind::graphicsDriver:
        return {s.gameFailureGraphicsDriverReason(), s.gameFailureGraphicsDriverAction()};
    case GameClientFailureKind::outOfMemory:
        return {s.gameFailureOutOfMemoryReason(), s.gameFailureOutOfMemoryAction()};
    case GameClientFailureKind::missingRuntimeDependency:
        return {s.gameFailureMissingDependencyReason(), s.gameFailureMissingDependencyAction()};
    case GameClientFailureKind::javaRuntime:
        return {s.gameFailureJavaReason(), s.gameFailureJavaAction()};
    case GameClientFailureKind::corruptClientFiles:
        return {s.gameFailureCorruptClientReason(), s.gameFailureCorruptClientAction()};
    case GameClientFailureKind::network:
        return {s.gameFailureNetworkReason(), s.gameFailureNetworkAction()};
    case GameClientFailureKind::accessDenied:
        return {s.gameFailureAccessDeniedReason(), s.gameFailureAccessDeniedAction()};
    case GameClientFailureKind::nativeCrash:
        return {s.gameFailureNativeCrashReason(), s.gameFailureNativeCrashAction()};
    case GameClientFailureKind::unknown:
        break;
    }
    return {s.gameFailureUnknownReason(), s.gameFailureUnknownAction()};
}

// Only a probe that answered says anything about the adapters.
std::optional<QString> launchVideoAdapterText(const GameClientFailureDiagnosis &diagnosis, const AppStrings &s)
{
    const auto &info = diagnosis.graphicsInfo();
    if (!info || !info->probeSucceeded())
        return std::nullopt;
    // A probe that succeeded and found nothing is a finding of its own and gets a text, unlike the
    // missing answer above.
    if (info->adapters().isEmpty())
        return s.gameFailureNoVideoAdapters();
    QStringList names;
    for (const WindowsGraphicsAdapter &adapter : info->adapters()) {
        // With driver version 1.2 the entry reads "Name [1.2]", without one just "Name"; several
        // are joined by commas.
        names.append(adapter.driverVersion()
                         ? adapter.name() + QStringLiteral(" [") + *adapter.driverVersion() + QLatin1Char(']')
                         : adapter.name());
    }
    return names.join(QStringLiteral(", "));
}

// Exit code 5 gives "5", and with a Windows status S it gives "5 (S)". Without an exit code there
// is no text, even if a status is known.
std::optional<QString> launchExitCodeText(const GameClientFailureDiagnosis &diagnosis)
{
    if (!diagnosis.exitCode())
        return std::nullopt;
    QString text = QString::number(*diagnosis.exitCode());
    if (diagnosis.windowsStatus())
        text += QStringLiteral(" (") + *diagnosis.windowsStatus() + QLatin1Char(')');
    return text;
}

} // namespace

void GameLaunchController::trackRunningGame(LauncherGamePtr game, std::shared_ptr<GameClientProcess> process,
                                            QString logPath, std::optional<LauncherGameServer> server)
{
    // Copied, not moved, since the process id is still read from it below. The member must be set
    // before the watcher starts, because the watcher compares it with its own process and gives up
    // when they differ.
    m_gameProcess = process;
    m_runningGame = std::move(game);
    m_runningServer = std::move(server);
    m_runningPid = process->processId();
    // The serial is passed by value and stays that of this launch, even when a newer one raises
    // the member.
    startDetached(waitForGameExit(std::move(process), m_launchSerial, std::move(logPath)),
                  QStringLiteral("game exit watcher"));
}

QCoro::Task<> GameLaunchController::waitForGameExit(std::shared_ptr<GameClientProcess> process, quint64 serial,
                                                    QString logPath)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    try {
        auto exiting = process->exitCode();
        const qint64 code = co_await exiting;
        if (!alive || m_gameProcess != process)
            co_return; // disposed, or forgotten by a sign-out: nothing of ours to restore or report
        // All four fields are cleared before the notification, so listeners do not see a finished
        // game as running.
        m_gameProcess.reset();
        m_runningGame.reset();
        m_runningServer.reset();
        m_runningPid.reset();
        notify();
        if (DesktopWindowService *window = m_windowService)
            startDetached(window->restore(), QStringLiteral("restore the launcher window"));
        // A normal exit ends here, with the window restored but no report.
        if (code == 0)
            co_return;
        auto reporting = setGameProcessFailure(code, logPath, QString(), serial);
        co_await reporting;
        // The failure report does not notify by itself. The serial is compared again because the
        // report may have been dropped in favour of a newer launch.
        if (alive && m_launchSerial == serial)
            notify();
    } catch (...) {
        StartupDiagnostics::recordError(QStringLiteral("Could not observe the game process exit"),
                                        std::current_exception());
    }
}

// Stores the report as failure details and as the session's error text, leaving the notification
// to the caller. Without an expected serial the report is stored whichever launch is current; with
// one, a report for launch 4 is dropped once launch 5 has begun.
QCoro::Task<> GameLaunchController::setGameProcessFailure(std::optional<qint64> exitCode, QString logPath,
                                                          QString capturedOutput, std::optional<quint64> expectedSerial)
{
    auto alive = keepAlive();
    if (!alive)
        co_return;
    // Lives in the coroutine frame, so it stays valid while the diagnosis is awaited.
    const GameClientFailureDiagnostics diagnostics;
    auto diagnosing = diagnostics.diagnose(std::move(capturedOutput), exitCode, std::move(logPath));
    const GameClientFailureDiagnosis diagnosis = co_await diagnosing;
    if (!alive)
        co_return;
    if (expectedSerial && *expectedSerial != m_launchSerial)
        co_return; // a newer launch has begun: its state is not ours to overwrite

    const AppStrings s = strings();
    const LaunchFailureTexts texts = launchFailureTextsFor(diagnosis.kind(), s);
    const QString report = s.gameFailureDetails(texts.action, launchExitCodeText(diagnosis), diagnosis.logPath(),
                                                texts.reason, launchVideoAdapterText(diagnosis, s));
    m_gameFailureDetails = report;
    setErrorMessage(report);
    // A blank path clears the member, so the log of an earlier failure is not offered with this
    // report.
    if (diagnosis.logPath().trimmed().isEmpty())
        m_gameFailureLogPath.reset();
    else
        m_gameFailureLogPath = diagnosis.logPath();
    // Logs the bare kind, code and status, which the translated report does not show in this form.
    StartupDiagnostics::record(
        QStringLiteral("Game failure diagnosed: kind=") + gameClientFailureKindName(diagnosis.kind())
        + QStringLiteral(", exitCode=")
        + (diagnosis.exitCode() ? QString::number(*diagnosis.exitCode()) : QStringLiteral("null"))
        + QStringLiteral(", status=") + diagnosis.windowsStatus().value_or(QStringLiteral("n/a"))
        + QStringLiteral(", log=") + (diagnosis.logPath().isEmpty() ? QStringLiteral("n/a") : diagnosis.logPath()));
}

} // namespace velmoro
