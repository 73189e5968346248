/*
 * Holds a player's profile as a value without setters, which the alias at the end shares through a
 * pointer to const. A new friends list therefore means a new object from copyWith and a new
 * pointer. Whoever still holds the old pointer goes on seeing the old list.
 */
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
    // The three optional numbers keep "absent" apart from 0, so test them before reading.
    struct Fields {
        QString userId;
        QString login;
        QString realName;
        QString status;
        // Absent when there is no image; a present one still has to be asked for its bestUrl,
        // which may be none.
        std::optional<LauncherUserImage> avatar;
        std::optional<LauncherUserImage> header;
        QList<LauncherFriend> friends;
        bool isMyAccount = false;
        std::optional<qint64> friendsStatus;
        std::optional<qint64> addedDate;
        std::optional<qint64> requestId;
    };

    explicit LauncherUserProfile(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &userId() const { return m_fields.userId; }
    const QString &login() const { return m_fields.login; }
    const QString &realName() const { return m_fields.realName; }
    const QString &status() const { return m_fields.status; }
    const std::optional<LauncherUserImage> &avatar() const { return m_fields.avatar; }
    const std::optional<LauncherUserImage> &header() const { return m_fields.header; }
    const QList<LauncherFriend> &friends() const { return m_fields.friends; }
    bool isMyAccount() const { return m_fields.isMyAccount; }
    const std::optional<qint64> &friendsStatus() const { return m_fields.friendsStatus; }
    const std::optional<qint64> &addedDate() const { return m_fields.addedDate; }
    const std::optional<qint64> &requestId() const { return m_fields.requestId; }

    // The real name when it is not blank (as stored), else the login.
    QString displayName() const;

    // Replaces the whole friends list rather than adding to it; an empty list clears it, and all
    // other fields stay.
    LauncherUserProfile copyWith(QList<LauncherFriend> friends) const;

private:
    Fields m_fields;
};

using LauncherUserProfilePtr = std::shared_ptr<const LauncherUserProfile>;

} // namespace velmoro
