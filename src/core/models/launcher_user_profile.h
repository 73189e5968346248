#pragma once

#include "core/models/launcher_friend.h"
#include "core/models/launcher_user_image.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velmoro {

// A player's public profile.
class LauncherUserProfile {
public:
  struct Fields {
    QString userId;
    QString login;
    QString realName;
    QString status;
    std::optional<LauncherUserImage> avatar;
    std::optional<LauncherUserImage> header;
    QList<LauncherFriend> friends;
    bool isMyAccount = false;
    std::optional<qint64> friendsStatus;
    std::optional<qint64> addedDate;
    std::optional<qint64> requestId;
  };

  explicit LauncherUserProfile(Fields fields) : f_(std::move(fields)) {}

  const QString &userId() const { return f_.userId; }
  const QString &login() const { return f_.login; }
  const QString &realName() const { return f_.realName; }
  const QString &status() const { return f_.status; }
  const std::optional<LauncherUserImage> &avatar() const { return f_.avatar; }
  const std::optional<LauncherUserImage> &header() const { return f_.header; }
  const QList<LauncherFriend> &friends() const { return f_.friends; }
  bool isMyAccount() const { return f_.isMyAccount; }
  const std::optional<qint64> &friendsStatus() const { return f_.friendsStatus; }
  const std::optional<qint64> &addedDate() const { return f_.addedDate; }
  const std::optional<qint64> &requestId() const { return f_.requestId; }

  // The real name when it is not blank (as stored), else the login.
  QString displayName() const;

  LauncherUserProfile copyWith(QList<LauncherFriend> friends) const;

private:
  Fields f_;
};

using LauncherUserProfilePtr = std::shared_ptr<const LauncherUserProfile>;

} // namespace velmoro
