/*
 * Holds the privacy settings as a value without setters. A Fields bundle enters through the
 * constructor and is read through the getters; copyWith lays a Changes bundle over it and returns
 * a new object.
 */
#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// Who may reach the player; each audience is "everyone", "friends" or "nobody".
class LauncherPrivacySettings {
public:
    // A Fields filled only in part leaves the remaining audiences at "everyone".
    struct Fields {
        bool privateProfile = false;
        QString messages = QStringLiteral("everyone");
        QString gameInvites = QStringLiteral("everyone");
        QString groupInvites = QStringLiteral("everyone");
        QString friendRequests = QStringLiteral("everyone");
        QString presence = QStringLiteral("everyone");
    };

    // Optional members tell "set to false" from "not changed". A member added to Fields also needs
    // an entry here and in copyWith, or copies would fall back to its default.
    struct Changes {
        std::optional<bool> privateProfile;
        std::optional<QString> messages;
        std::optional<QString> gameInvites;
        std::optional<QString> groupInvites;
        std::optional<QString> friendRequests;
        std::optional<QString> presence;
    };

    // The defaults are what the session falls back to when loading fails.
    LauncherPrivacySettings()
        : m_fields(Fields{})
    {}
    explicit LauncherPrivacySettings(Fields fields)
        : m_fields(std::move(fields))
    {}

    bool privateProfile() const { return m_fields.privateProfile; }
    const QString &messages() const { return m_fields.messages; }
    const QString &gameInvites() const { return m_fields.gameInvites; }
    const QString &groupInvites() const { return m_fields.groupInvites; }
    const QString &friendRequests() const { return m_fields.friendRequests; }
    const QString &presence() const { return m_fields.presence; }

    LauncherPrivacySettings copyWith(const Changes &changes) const;

private:
    Fields m_fields;
};

} // namespace velmoro
