#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// Who may reach the player; each audience is "everyone", "friends" or "nobody".
class LauncherPrivacySettings {
public:
  struct Fields {
    bool privateProfile = false;
    QString messages = QStringLiteral("everyone");
    QString gameInvites = QStringLiteral("everyone");
    QString groupInvites = QStringLiteral("everyone");
    QString friendRequests = QStringLiteral("everyone");
    QString presence = QStringLiteral("everyone");
  };

  struct Changes {
    std::optional<bool> privateProfile;
    std::optional<QString> messages;
    std::optional<QString> gameInvites;
    std::optional<QString> groupInvites;
    std::optional<QString> friendRequests;
    std::optional<QString> presence;
  };

  // The defaults are what the session falls back to when loading fails.
  LauncherPrivacySettings() : f_(Fields{}) {}
  explicit LauncherPrivacySettings(Fields fields) : f_(std::move(fields)) {}

  bool privateProfile() const { return f_.privateProfile; }
  const QString &messages() const { return f_.messages; }
  const QString &gameInvites() const { return f_.gameInvites; }
  const QString &groupInvites() const { return f_.groupInvites; }
  const QString &friendRequests() const { return f_.friendRequests; }
  const QString &presence() const { return f_.presence; }

  LauncherPrivacySettings copyWith(const Changes &changes) const;

private:
  Fields f_;
};

} // namespace velmoro
