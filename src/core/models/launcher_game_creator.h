#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// A game's creator: shown on a game page, and as the developer of a game
// under review (ModerationDeveloper). id and login are always filled; each
// reader says what stands in for a missing one.
class LauncherGameCreator {
public:
    struct Fields {
        QString id;
        QString login;
        std::optional<QString> realName;
        std::optional<QString> avatarUrl;
    };

    explicit LauncherGameCreator(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &id() const { return m_fields.id; }
    const QString &login() const { return m_fields.login; }
    const std::optional<QString> &realName() const { return m_fields.realName; }
    const std::optional<QString> &avatarUrl() const { return m_fields.avatarUrl; }

private:
    Fields m_fields;
};

} // namespace velmoro
