#pragma once
// The pure half of a game launch: the command line, the environment, the
// game's folders and locale. Everything here is decided from values alone.

#include "core/startup/window_service.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmoro {

// What a launch needs, reduced to plain values.
struct GameLaunchRequest {
    struct Server {
        QString id;
        std::optional<QString> host;
        std::optional<int> port;
    };

    QString jarPath;
    QString javaPath;
    std::optional<QString> screenshotsDirectory;
    int maxMemoryMb = 0;
    QString languageCode;
    QString username;
    QString userId;
    QString accessToken;
    QString gameId;
    QString gameTitle;
    std::optional<QString> versionId;    // the version's id, as given
    std::optional<QString> versionLabel; // already picked from the version name or the game's version text
    std::optional<Server> server;
    std::optional<GameWindowSize> windowSize;
};

using EnvironmentList = QList<QPair<QString, QString>>;

namespace game_launch {

// "ru" -> "ru_RU", "pt-PT" -> "pt_BR", "ua" -> "uk_UA"; anything unknown -> "en_US".
QString gameLanguageCode(const QString &languageCode);
// <folder of the JAR>/game and <folder of the JAR>/game/logs/launcher-latest.log, absolute, native separators.
QString gameDirectoryPathForJar(const QString &jarPath);
QString launchLogPathForJar(const QString &jarPath);
// The path itself, or the path + ".exe", whichever exists first as a file.
std::optional<QString> resolveJavaExecutable(const QString &path);
// The first non-blank of the version name and the game's version text, trimmed.
std::optional<QString> versionLabel(const std::optional<QString> &versionName, const QString &gameVersionText);

QStringList buildArguments(const GameLaunchRequest &request, const QString &gameDirectory, const QString &locale,
                           const QString &authFilePath);

// JAVA_HOME = two levels above the executable; the path variable (the first
// key that reads PATH in capitals, spelling kept) starts with its folder.
EnvironmentList buildEnvironment(EnvironmentList base, const QString &javaExecutable, QChar listSeparator);

} // namespace game_launch
} // namespace velmoro
