/*
 * Writes the player's session into a uniquely named JSON file for the game and clears away old
 * ones. create() does the whole sequence: stale files go first, then the folder is made, the name
 * is built from process id and clock, and the private file is written. Only a failed write is
 * reported; cleanup problems stay silent.
 */
#include "core/launch/game_auth_file.h"

#include "platform/private_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>

namespace velmoro::game_auth {

namespace {
// Shared by fileName() and the wildcard in deleteStaleFiles(), so changing it leaves files with
// the old prefix uncollected.
const QString kPrefix = QStringLiteral("velmoro-game-auth-");
}

QString fileName(qint64 processId, qint64 epochMicroseconds)
{
    return kPrefix + QString::number(processId) + QLatin1Char('-') + QString::number(epochMicroseconds)
           + QStringLiteral(".json");
}

QByteArray content(const QString &username, const QString &userId, const QString &accessToken)
{
    // The ordered JSON type keeps the keys in insertion order; the plain one would sort them by
    // name.
    nlohmann::ordered_json json;
    json["schemaVersion"] = 1;
    json["username"] = username.toStdString();
    json["userId"] = userId.toStdString();
    json["accessToken"] = accessToken.toStdString();
    return QByteArray::fromStdString(json.dump());
}

void deleteStaleFiles(const QString &folder, const QDateTime &now)
{
    try {
        const QDir dir(folder);
        const auto entries = dir.entryInfoList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
        const QDateTime limit = now.addSecs(-qint64(kStaleAge.count()));
        for (const QFileInfo &entry : entries) {
            // Strictly older: at 12:10:00 the limit is 12:05:00, and a file modified exactly then
            // stays. A file that cannot be removed does not stop the loop.
            if (entry.lastModified() < limit)
                QFile::remove(entry.filePath());
        }
    } catch (...) {}
}

QString create(const QString &folder, const QString &username, const QString &userId, const QString &accessToken)
{
    deleteStaleFiles(folder);
    QDir().mkpath(folder);
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const QString path =
        QDir::toNativeSeparators(QDir(folder).filePath(fileName(QCoreApplication::applicationPid(), micros)));
    // A leftover under the same name (never expected: the name is unique)
    // is removed first; the exclusive create then refuses anything planted.
    QFile::remove(path);
    QString error;
    if (!platform::writeNewPrivateFile(path, content(username, userId, accessToken), &error))
        throw std::runtime_error(error.toStdString());
    return path;
}

void remove(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

} // namespace velmoro::game_auth
