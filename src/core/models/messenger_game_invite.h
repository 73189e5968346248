#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmoro {

// A game invitation carried in a message. One made only from an invite link
// has an empty game title.
class MessengerGameInvite {
public:
  struct Fields {
    QString inviteId;
    QString gameTitle;
    std::optional<QString> gameIconUrl;
    std::optional<QString> inviterLogin;
    QDateTime expiresAt;  // local time
  };

  explicit MessengerGameInvite(Fields fields) : f_(std::move(fields)) {}

  const QString &inviteId() const { return f_.inviteId; }
  const QString &gameTitle() const { return f_.gameTitle; }
  const std::optional<QString> &gameIconUrl() const { return f_.gameIconUrl; }
  const std::optional<QString> &inviterLogin() const { return f_.inviterLogin; }
  const QDateTime &expiresAt() const { return f_.expiresAt; }

  // Expired from the instant of `expiresAt` on.
  bool isExpired() const { return isExpiredAt(QDateTime::currentDateTime()); }
  bool isExpiredAt(const QDateTime &now) const { return !(f_.expiresAt > now); }

private:
  Fields f_;
};

} // namespace velmoro
