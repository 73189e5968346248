#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmoro {

// Online state of a friend.
class LauncherFriendPresence {
public:
  struct Fields {
    QString state = QStringLiteral("OFFLINE");  // compared without regard to case
    QString gameId;                             // "" when not in a game
    std::optional<QString> gameTitle;           // filled in from the catalogue
    std::optional<QString> mapName;
    std::optional<QDateTime> joinedAt;
    std::optional<QDateTime> lastSeenAt;
  };

  explicit LauncherFriendPresence(Fields fields) : f_(std::move(fields)) {}

  const QString &state() const { return f_.state; }
  const QString &gameId() const { return f_.gameId; }
  const std::optional<QString> &gameTitle() const { return f_.gameTitle; }
  const std::optional<QString> &mapName() const { return f_.mapName; }
  const std::optional<QDateTime> &joinedAt() const { return f_.joinedAt; }
  const std::optional<QDateTime> &lastSeenAt() const { return f_.lastSeenAt; }

  // An absent title keeps the old one.
  LauncherFriendPresence copyWith(std::optional<QString> gameTitle) const;

  bool isPlaying() const;

private:
  Fields f_;
};

} // namespace velmoro
