#pragma once
// Starts the game client: the Java runtime runs the client JAR with a fixed
// command line, the player's session goes through a short-lived owner-only
// file, and the game log receives the launch facts and every (redacted) line
// the game prints. A game that ends within two seconds is a failed start.

#include "core/launch/game_client_process.h"
#include "core/launch/game_launch_command.h"
#include "core/launch/game_process_launch_exception.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace velmoro {

class LauncherGame;
class LauncherGameServer;
class LauncherGameVersion;
class LauncherSettings;
class LauncherUser;

class GameClientLauncher {
public:
    struct Options {
        std::chrono::milliseconds earlyExitWindow{2000};
        std::chrono::milliseconds authFileLifetime{10000};
        QString authFolder; // empty: the system temporary folder
    };

    GameClientLauncher() = default;
    explicit GameClientLauncher(Options options)
        : m_options(std::move(options))
    {}

    QCoro::Task<std::shared_ptr<GameClientProcess>>
    launchJar(const LauncherGame &game, std::optional<GameWindowSize> windowSize, const QString &jarPath,
              const QString &javaPath, std::optional<QString> screenshotsDirectory,
              const std::optional<LauncherGameServer> &server, const LauncherSettings &settings,
              const LauncherUser &user, const std::optional<LauncherGameVersion> &version) const;

    QCoro::Task<std::shared_ptr<GameClientProcess>> launch(GameLaunchRequest request) const;

    static GameLaunchRequest makeRequest(const LauncherGame &game, std::optional<GameWindowSize> windowSize,
                                         const QString &jarPath, const QString &javaPath,
                                         std::optional<QString> screenshotsDirectory,
                                         const std::optional<LauncherGameServer> &server,
                                         const LauncherSettings &settings, const LauncherUser &user,
                                         const std::optional<LauncherGameVersion> &version);

    static QString gameLanguageCode(const QString &languageCode) { return game_launch::gameLanguageCode(languageCode); }
    static QString gameDirectoryPathForJar(const QString &jar) { return game_launch::gameDirectoryPathForJar(jar); }
    static QString launchLogPathForJar(const QString &jar) { return game_launch::launchLogPathForJar(jar); }

private:
    QString authFolder() const;

    Options m_options;
};

} // namespace velmoro
