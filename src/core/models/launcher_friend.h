/*
 * Holds one user as a value without setters: a caller fills Fields, the constructor moves it in,
 * and accessors give read access. A change of presence or relationship produces a new object
 * through copyWith, so other holders of the old one are not affected.
 */
#pragma once

#include "core/models/launcher_friend_presence.h"
#include "core/models/launcher_friend_relationship.h"
#include "core/models/launcher_user_image.h"

#include <QString>

#include <optional>

namespace velmoro {

// A user in a friends, request or search list.
class LauncherFriend {
public:
    struct Fields {
        QString userId;
        QString login;
        QString realName; // "" when none
        QString status;   // "" when none
        std::optional<LauncherUserImage> avatar;
        // Empty means that no presence was given, which differs from a presence whose state is
        // "OFFLINE".
        std::optional<LauncherFriendPresence> presence;
        LauncherFriendRelationship relationship = LauncherFriendRelationship::none;
        // Empty when there is no request id, so test it before use.
        std::optional<qint64> requestId;
        std::optional<qint64> addedDate; // as the service gives it
    };

    // Takes Fields by value and moves it in; a caller that passes a temporary or uses std::move
    // avoids copying the strings.
    explicit LauncherFriend(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &userId() const { return m_fields.userId; }
    const QString &login() const { return m_fields.login; }
    const QString &realName() const { return m_fields.realName; }
    const QString &status() const { return m_fields.status; }
    const std::optional<LauncherUserImage> &avatar() const { return m_fields.avatar; }
    const std::optional<LauncherFriendPresence> &presence() const { return m_fields.presence; }
    LauncherFriendRelationship relationship() const { return m_fields.relationship; }
    const std::optional<qint64> &requestId() const { return m_fields.requestId; }
    const std::optional<qint64> &addedDate() const { return m_fields.addedDate; }

    // The real name when it is not blank (as stored), else the login.
    QString displayName() const;

    // An argument left out keeps the old value: copyWith(std::nullopt,
    // LauncherFriendRelationship::friends) changes the relationship alone.
    LauncherFriend copyWith(std::optional<LauncherFriendPresence> presence = std::nullopt,
                            std::optional<LauncherFriendRelationship> relationship = std::nullopt) const;

private:
    Fields m_fields;
};

} // namespace velmoro
