#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// The creator shown on a game page; id and login are always filled.
class LauncherGameCreator {
public:
  struct Fields {
    QString id;
    QString login;
    std::optional<QString> realName;
    std::optional<QString> avatarUrl;
  };

  explicit LauncherGameCreator(Fields fields) : f_(std::move(fields)) {}

  const QString &id() const { return f_.id; }
  const QString &login() const { return f_.login; }
  const std::optional<QString> &realName() const { return f_.realName; }
  const std::optional<QString> &avatarUrl() const { return f_.avatarUrl; }

private:
  Fields f_;
};

} // namespace velmoro
