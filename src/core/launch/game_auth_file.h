#pragma once
// The short-lived file through which the game receives the player's session.
// It is created exclusively with owner-only access and never logged.

#include <QDateTime>
#include <QString>

#include <chrono>

namespace velmoro::game_auth {

constexpr auto kStaleAge = std::chrono::seconds(300);

// "velmoro-game-auth-" + process id + "-" + microseconds since 1970 + ".json".
QString fileName(qint64 processId, qint64 epochMicroseconds);
// Compact JSON: schemaVersion, username, userId, accessToken; no line feed.
QByteArray content(const QString &username, const QString &userId, const QString &accessToken);

// Deletes files of the prefix in `folder` (not below it) older than the
// stale age, whichever launcher wrote them. Failures end it silently.
void deleteStaleFiles(const QString &folder, const QDateTime &now = QDateTime::currentDateTimeUtc());

// Cleans up stale files, then creates a new file in `folder`; throws
// std::runtime_error when it cannot be created. Returns its path.
QString create(const QString &folder, const QString &username, const QString &userId, const QString &accessToken);

// Deletes the file when it exists; every failure is ignored.
void remove(const QString &path);

} // namespace velmoro::game_auth
