#pragma once

#include "core/models/launcher_user_image.h"

#include <QString>

#include <optional>

namespace velmoro {

// The editable profile of the signed-in player.
class LauncherProfileSettings {
public:
  struct Fields {
    QString login;
    QString status;
    QString realName;
    int gender = 0;  // 0: not set, likewise for the birth date parts
    int birthDay = 0;
    int birthMonth = 0;
    int birthYear = 0;
    std::optional<LauncherUserImage> avatar;
    std::optional<LauncherUserImage> header;
  };

  struct Changes {
    std::optional<QString> status;
    std::optional<QString> realName;
    std::optional<int> gender;
    std::optional<int> birthDay;
    std::optional<int> birthMonth;
    std::optional<int> birthYear;
  };

  explicit LauncherProfileSettings(Fields fields) : f_(std::move(fields)) {}

  const QString &login() const { return f_.login; }
  const QString &status() const { return f_.status; }
  const QString &realName() const { return f_.realName; }
  int gender() const { return f_.gender; }
  int birthDay() const { return f_.birthDay; }
  int birthMonth() const { return f_.birthMonth; }
  int birthYear() const { return f_.birthYear; }
  const std::optional<LauncherUserImage> &avatar() const { return f_.avatar; }
  const std::optional<LauncherUserImage> &header() const { return f_.header; }

  // The login is always replaced; the images are always kept.
  LauncherProfileSettings copyWith(const QString &login, const Changes &changes) const;
  LauncherProfileSettings copyWith(const QString &login) const { return copyWith(login, Changes{}); }

private:
  Fields f_;
};

} // namespace velmoro
