/*
 * Holds the editable profile as a value without setters. Edits go through copyWith, which takes
 * the login as its own argument and the other editable values as a Changes bundle. The object it
 * is called on stays the same, so a caller has to keep the returned copy.
 */
#pragma once

#include "core/models/launcher_user_image.h"

#include <QString>

#include <optional>

namespace velmoro {

// The editable profile of the signed-in player.
class LauncherProfileSettings {
public:
    // Changes has no counterpart for the login or the two images, because copyWith handles those
    // outside the bundle.
    struct Fields {
        QString login;
        QString status;
        QString realName;
        int gender = 0; // 0: not set, likewise for the birth date parts
        int birthDay = 0;
        int birthMonth = 0;
        int birthYear = 0;
        std::optional<LauncherUserImage> avatar;
        std::optional<LauncherUserImage> header;
    };

    // An unset member keeps the current value, while an empty string or a 0 that is set overwrites
    // it.
    struct Changes {
        std::optional<QString> status;
        std::optional<QString> realName;
        std::optional<int> gender;
        std::optional<int> birthDay;
        std::optional<int> birthMonth;
        std::optional<int> birthYear;
    };

    explicit LauncherProfileSettings(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &login() const { return m_fields.login; }
    const QString &status() const { return m_fields.status; }
    const QString &realName() const { return m_fields.realName; }
    int gender() const { return m_fields.gender; }
    int birthDay() const { return m_fields.birthDay; }
    int birthMonth() const { return m_fields.birthMonth; }
    int birthYear() const { return m_fields.birthYear; }
    const std::optional<LauncherUserImage> &avatar() const { return m_fields.avatar; }
    const std::optional<LauncherUserImage> &header() const { return m_fields.header; }

    // The login is always replaced; the images are always kept.
    LauncherProfileSettings copyWith(const QString &login, const Changes &changes) const;
    // Replaces the login alone: with an empty Changes every other value is carried over.
    LauncherProfileSettings copyWith(const QString &login) const { return copyWith(login, Changes{}); }

private:
    Fields m_fields;
};

} // namespace velmoro
