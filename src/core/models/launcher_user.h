#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmoro {

// The signed-in account with its session token and rights.
class LauncherUser {
public:
  struct Fields {
    QString userId;
    QString login;
    std::optional<QString> email;
    QString displayName;
    QString role;
    QString accessToken;
    QDateTime authenticatedAt;  // UTC
    bool isAdmin = false;
    QStringList permissions;
    QList<QPair<QString, bool>> rights;  // in the reply's order
  };

  explicit LauncherUser(Fields fields) : f_(std::move(fields)) {}

  const QString &userId() const { return f_.userId; }
  const QString &login() const { return f_.login; }
  const std::optional<QString> &email() const { return f_.email; }
  const QString &displayName() const { return f_.displayName; }
  const QString &role() const { return f_.role; }
  const QString &accessToken() const { return f_.accessToken; }
  const QDateTime &authenticatedAt() const { return f_.authenticatedAt; }
  bool isAdmin() const { return f_.isAdmin; }
  const QStringList &permissions() const { return f_.permissions; }
  const QList<QPair<QString, bool>> &rights() const { return f_.rights; }

  // Only the shown names and the e-mail change; the e-mail can be replaced
  // but never removed.
  LauncherUser copyWith(std::optional<QString> displayName = std::nullopt,
                        std::optional<QString> email = std::nullopt,
                        std::optional<QString> login = std::nullopt) const;

  // Whether the account may open the moderation queue.
  bool hasModerationClaim() const;

private:
  Fields f_;
};

using LauncherUserPtr = std::shared_ptr<const LauncherUser>;

} // namespace velmoro
