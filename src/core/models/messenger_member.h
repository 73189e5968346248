#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// A member of a group dialog.
class MessengerMember {
public:
  struct Fields {
    QString userId;
    QString name;  // never empty
    std::optional<QString> avatarUrl;
    bool isOwner = false;  // flagged as owner, or the group's creator
    bool isAdmin = false;  // flagged, the owner, or listed as administrator
  };

  explicit MessengerMember(Fields fields) : f_(std::move(fields)) {}

  const QString &userId() const { return f_.userId; }
  const QString &name() const { return f_.name; }
  const std::optional<QString> &avatarUrl() const { return f_.avatarUrl; }
  bool isOwner() const { return f_.isOwner; }
  bool isAdmin() const { return f_.isAdmin; }

private:
  Fields f_;
};

} // namespace velmoro
