/*
 * Turns a launch request into a running Java process and hands it back as a shared handle.
 * launchJar reduces the model objects to plain values through makeRequest, and launch does the
 * rest: it checks the paths, opens the log, writes the session file, starts the process and
 * watches it for the early-exit window. The session file is written late and removed again on a
 * failed start, on exit or by a timer, whichever comes first. Failures reach the caller as
 * exceptions from the awaited task.
 */
#include "core/launch/game_client_launcher.h"

#include "core/launch/game_auth_file.h"
#include "platform/process_start.h"

#include "core/models/launcher_game.h"
#include "core/models/launcher_game_server.h"
#include "core/models/launcher_game_version.h"
#include "core/models/launcher_settings.h"
#include "core/models/launcher_user.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>

namespace velmoro {

namespace {

QString isoUtcNow()
{
    // Milliseconds always; microseconds are not available from QDateTime.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QProcessEnvironment toProcessEnvironment(const EnvironmentList &list)
{
    // Starts empty, so the child gets the pairs in the list rather than an inherited environment.
    // When a key occurs twice, the later pair wins.
    QProcessEnvironment environment;
    for (const auto &[key, value] : list)
        environment.insert(key, value);
    return environment;
}

EnvironmentList currentEnvironment()
{
    EnvironmentList list;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &key : system.keys())
        list.append({key, system.value(key)});
    return list;
}

// Truncating means each launch replaces the log of the one before. The file is returned open,
// because GameClientProcess goes on writing to it.
std::unique_ptr<QFile> openGameLog(const QString &logPath, const QStringList &headerLines)
{
    auto log = std::make_unique<QFile>(logPath);
    if (!log->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(
            QStringLiteral("Cannot write the game log %1: %2").arg(logPath, log->errorString()).toStdString());
    log->write((headerLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    log->flush();
    return log;
}

GameProcessLaunchException earlyExit(GameClientProcess &game, qint64 code, const QString &logPath)
{
    const QString output = joinLaunchOutput(game.capturedOutput(), game.capturedError());
    // The output and the path go in through one two-argument arg() call. With chained calls, a
    // "%3" printed by the game would itself be taken for a placeholder and replaced by the path.
    const QString message =
        output.isEmpty()
            ? QStringLiteral("Game process exited immediately with code %1. Log: %2").arg(code).arg(logPath)
            : QStringLiteral("Game process exited immediately with code %1.\n%2\nLog: %3")
                  .arg(code)
                  .arg(output, logPath);
    return GameProcessLaunchException(message, code, logPath, output);
}

} // namespace

QString GameClientLauncher::authFolder() const
{
    return m_options.authFolder.isEmpty() ? QDir::tempPath() : m_options.authFolder;
}

GameLaunchRequest GameClientLauncher::makeRequest(const LauncherGame &game, std::optional<GameWindowSize> windowSize,
                                                  const QString &jarPath, const QString &javaPath,
                                                  std::optional<QString> screenshotsDirectory,
                                                  const std::optional<LauncherGameServer> &server,
                                                  const LauncherSettings &settings, const LauncherUser &user,
                                                  const std::optional<LauncherGameVersion> &version)
{
    GameLaunchRequest request;
    request.jarPath = jarPath;
    request.javaPath = javaPath;
    request.screenshotsDirectory = std::move(screenshotsDirectory);
    request.maxMemoryMb = settings.maxMemoryMb();
    request.languageCode = settings.languageCode();
    request.username = user.login();
    request.userId = user.userId();
    request.accessToken = user.accessToken();
    request.gameId = game.id();
    request.gameTitle = game.title();
    // Without a chosen version the id stays unset, while the label can still come from the game's
    // own version text.
    if (version)
        request.versionId = version->id();
    request.versionLabel =
        game_launch::versionLabel(version ? std::optional<QString>(version->name()) : std::nullopt, game.version());
    if (server)
        request.server = GameLaunchRequest::Server{server->id(), server->host(), server->port()};
    request.windowSize = windowSize;
    return request;
}

// Not a coroutine itself: the referenced models are read before this returns, so they need not
// outlive the call. The launcher must, because launch reads m_options after it has been suspended.
QCoro::Task<std::shared_ptr<GameClientProcess>> GameClientLauncher::launchJar(
    const LauncherGame &game, std::optional<GameWindowSize> windowSize, const QString &jarPath, const QString &javaPath,
    std::optional<QString> screenshotsDirectory, const std::optional<LauncherGameServer> &server,
    const LauncherSettings &settings, const LauncherUser &user, const std::optional<LauncherGameVersion> &version) const
{
    return launch(makeRequest(game, windowSize, jarPath, javaPath, std::move(screenshotsDirectory), server, settings,
                              user, version));
}

QCoro::Task<std::shared_ptr<GameClientProcess>> GameClientLauncher::launch(GameLaunchRequest request) const
{
    // Both path checks come before any side effect, so a wrong path leaves the previous log
    // untouched and creates no session file.
    const auto java = game_launch::resolveJavaExecutable(request.javaPath);
    if (!java)
        throw GameProcessLaunchException(QStringLiteral("Java executable not found: ") + request.javaPath);
    if (!QFileInfo(request.jarPath).isFile())
        throw GameProcessLaunchException(QStringLiteral("Client jar not found: ") + request.jarPath);

    const QString gameDirectory = game_launch::gameDirectoryPathForJar(request.jarPath);
    const QString logPath = game_launch::launchLogPathForJar(request.jarPath);
    // A folder that cannot be made surfaces in openGameLog, which throws when the file cannot be
    // opened.
    QDir().mkpath(QFileInfo(logPath).absolutePath());
    QDir().mkpath(gameDirectory);
    const QString locale = game_launch::gameLanguageCode(request.languageCode);

    auto log = openGameLog(logPath,
                           {QStringLiteral("Velmoro game launch: ") + isoUtcNow(), QStringLiteral("Java: ") + *java,
                            QStringLiteral("Client: ") + request.jarPath,
                            QStringLiteral("Game directory: ") + gameDirectory, QStringLiteral("Language: ") + locale});
    // Created after the log, so a log that cannot be opened leaves no session file behind. The
    // access token travels in this file; buildArguments puts just its path on the command line.
    const QString authFile = game_auth::create(authFolder(), request.username, request.userId, request.accessToken);

    auto process = std::make_unique<QProcess>();
    process->setProgram(*java);
    process->setArguments(game_launch::buildArguments(request, gameDirectory, locale, authFile));
    process->setProcessEnvironment(
        toProcessEnvironment(game_launch::buildEnvironment(currentEnvironment(), *java, QDir::listSeparator())));
    // The process runs in the JAR's own folder, not in the game directory below it, which the game
    // learns from an argument.
    process->setWorkingDirectory(QFileInfo(request.jarPath).absolutePath());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    QProcess *raw = process.get();
    // Built before the start so that its output and exit handlers are connected before the first
    // byte can arrive. It now owns the process; `raw` stays valid because `game` lives in this
    // coroutine.
    auto game = std::make_shared<GameClientProcess>(std::move(process), std::move(log), authFile);

    const platform::ProcessStart start = co_await platform::startProcess(*raw, QIODevice::ReadOnly);
    if (!start.started) {
        const QString &reason = start.error;
        // QProcess does not emit finished for a process that never started, so the clean-up in
        // onFinished will not run and is done here. The log line must precede the close, since
        // writeLogLine skips a closed log.
        game_auth::remove(authFile);
        game->writeLogLine(QStringLiteral("Process start failed: ") + reason);
        game->m_log->close();
        throw GameProcessLaunchException(QStringLiteral("Could not start Java 17 (%1): %2").arg(*java, reason),
                                         std::nullopt, logPath);
    }
    game->m_pid = start.processId;

    // The game reads the file at once; it must not outlive its purpose even
    // when nobody keeps the handle, so the timer is not tied to it.
    QTimer::singleShot(m_options.authFileLifetime, QCoreApplication::instance(),
                       [authFile] { game_auth::remove(authFile); });

    const auto code = co_await game->waitForExit(m_options.earlyExitWindow);
    // Tests whether there is a code, not its value: an exit with code 0 inside the window is a
    // failed start too. By now onFinished has completed both captures, so the message holds the
    // last output.
    if (code)
        throw earlyExit(*game, *code, logPath);
    co_return game;
}

} // namespace velmoro
