/*
 * Derives the values of a launch from its request: locale, folders, Java path, version label,
 * arguments and environment. Apart from resolveJavaExecutable, which looks for files, the results
 * depend on the inputs and on how Qt makes paths absolute. The launcher calls the path and locale
 * helpers first and passes their results to buildArguments, so the log header and the command line
 * show the same values.
 */
#include "core/launch/game_launch_command.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace velmoro::game_launch {

QString gameLanguageCode(const QString &languageCode)
{
    static const QHash<QString, QString> locales = {
        {"ru", "ru_RU"}, {"uk", "uk_UA"}, {"ua", "uk_UA"}, {"pl", "pl_PL"}, {"fr", "fr_FR"},
        {"de", "de_DE"}, {"es", "es_ES"}, {"tr", "tr_TR"}, {"pt", "pt_BR"}, {"sl", "sl_SI"},
        {"sk", "sk_SK"}, {"cs", "cs_CZ"}, {"cz", "cs_CZ"}, {"et", "et_EE"}, {"kk", "kk_KZ"},
    };
    // Only the language part decides: " DE-at" becomes "de_at", then "de", then "de_DE". An empty
    // code matches no key and gets the fallback.
    const QString normalized = languageCode.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString primary = normalized.section(QLatin1Char('_'), 0, 0);
    return locales.value(primary, QStringLiteral("en_US"));
}

QString gameDirectoryPathForJar(const QString &jarPath)
{
    const QString folder = QFileInfo(jarPath).absolutePath();
    return QDir::toNativeSeparators(folder + QStringLiteral("/game"));
}

QString launchLogPathForJar(const QString &jarPath)
{
    // Repeats the "/game" of gameDirectoryPathForJar, so the two must change together for the log
    // to stay inside the game directory.
    const QString folder = QFileInfo(jarPath).absolutePath();
    return QDir::toNativeSeparators(folder + QStringLiteral("/game/logs/launcher-latest.log"));
}

std::optional<QString> resolveJavaExecutable(const QString &path)
{
    // A bare name such as "java" is checked relative to the current directory; PATH is not
    // searched.
    QStringList candidates{path};
    if (!path.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        candidates << path + QStringLiteral(".exe");
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> versionLabel(const std::optional<QString> &versionName, const QString &gameVersionText)
{
    if (versionName && !versionName->trimmed().isEmpty())
        return versionName->trimmed();
    if (!gameVersionText.trimmed().isEmpty())
        return gameVersionText.trimmed();
    return std::nullopt;
}

QStringList buildArguments(const GameLaunchRequest &request, const QString &gameDirectory, const QString &locale,
                           const QString &authFilePath)
{
    // Order matters: Java takes the options before -jar for itself and passes everything after the
    // JAR path to the game. Each list entry is one argument, so paths and titles with spaces need
    // no quoting.
    QStringList args;
    args << QStringLiteral("-Xmx%1M").arg(request.maxMemoryMb) << QStringLiteral("-Dvelmoro.gameDir=") + gameDirectory
         << QStringLiteral("-Dvelmoro.language=") + locale;
    if (request.screenshotsDirectory && !request.screenshotsDirectory->trimmed().isEmpty())
        args << QStringLiteral("-Dvelmoro.screenshotsDir=") + request.screenshotsDirectory->trimmed();
    args << QStringLiteral("-jar") << request.jarPath << QStringLiteral("--version") << QStringLiteral("Velmoro")
         << QStringLiteral("--language") << locale << QStringLiteral("--username") << request.username
         << QStringLiteral("--uuid") << request.userId << QStringLiteral("--velmoroAuthFile") << authFilePath
         << QStringLiteral("--userProperties") << QStringLiteral("{}") << QStringLiteral("--velmoroGameId")
         << request.gameId << QStringLiteral("--velmoroGameTitle") << request.gameTitle;
    if (request.versionId && !request.versionId->trimmed().isEmpty())
        args << QStringLiteral("--velmoroGameVersionId") << request.versionId->trimmed();
    // Not trimmed or checked for blanks here, as versionLabel() already yields a trimmed text or
    // nothing.
    if (request.versionLabel)
        args << QStringLiteral("--velmoroGameVersionLabel") << *request.versionLabel;
    // The id is passed for any server, while host and port are each left out when unusable: a
    // blank host, or a port that is missing, 0 or negative. Those present are given under two
    // option names with the same value.
    if (const auto &server = request.server) {
        args << QStringLiteral("--velmoroServerId") << server->id;
        if (server->host && !server->host->trimmed().isEmpty()) {
            const QString host = server->host->trimmed();
            args << QStringLiteral("--velmoroServerIp") << host << QStringLiteral("--server") << host;
        }
        if (server->port && *server->port > 0) {
            const QString port = QString::number(*server->port);
            args << QStringLiteral("--velmoroServerPort") << port << QStringLiteral("--port") << port;
        }
    }
    if (const auto &size = request.windowSize) {
        args << QStringLiteral("--width") << QString::number(size->width()) << QStringLiteral("--height")
             << QString::number(size->height());
    }
    return args;
}

EnvironmentList buildEnvironment(EnvironmentList base, const QString &javaExecutable, QChar listSeparator)
{
    const QFileInfo java(javaExecutable);
    // For /opt/jdk/bin/java this gives /opt/jdk/bin, and the next line gives /opt/jdk.
    const QString binFolder = QDir::toNativeSeparators(java.absolutePath());
    const QString javaHome = QDir::toNativeSeparators(QFileInfo(java.absolutePath()).absolutePath());

    // Replaces the first entry whose key matches exactly, case included, or appends a new one. The
    // other entries keep their order.
    auto set = [&base](const QString &key, const QString &value) {
        for (auto &entry : base) {
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        }
        base.append({key, value});
    };
    set(QStringLiteral("JAVA_HOME"), javaHome);

    // The existing spelling is looked up first because `set` compares case: writing "PATH" beside
    // an existing "Path" would add a second entry. "Path=C:\Tools" becomes
    // "Path=C:\jdk\bin;C:\Tools". An empty old value gets no separator, since a trailing one can
    // mean the current directory on Unix.
    QString pathKey = QStringLiteral("PATH");
    QString oldPath;
    for (const auto &entry : base) {
        if (entry.first.toUpper() == QStringLiteral("PATH")) {
            pathKey = entry.first;
            oldPath = entry.second;
            break;
        }
    }
    set(pathKey, oldPath.isEmpty() ? binFolder : binFolder + listSeparator + oldPath);
    return base;
}

} // namespace velmoro::game_launch
