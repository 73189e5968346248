#pragma once

#include <QString>

namespace velmoro {

// The result of accepting a game invitation.
class LauncherAcceptedGameInvite {
public:
  struct Fields {
    QString gameId;
    QString serverId;
    qint64 instance = 0;
    QString requestId;
  };

  explicit LauncherAcceptedGameInvite(Fields fields) : f_(std::move(fields)) {}

  const QString &gameId() const { return f_.gameId; }
  const QString &serverId() const { return f_.serverId; }
  qint64 instance() const { return f_.instance; }
  const QString &requestId() const { return f_.requestId; }

private:
  Fields f_;
};

} // namespace velmoro
