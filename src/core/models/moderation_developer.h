#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// The developer of a submitted game; id and login are always filled (when
// only one is known it stands in both).
class ModerationDeveloper {
public:
    struct Fields {
        QString id;
        QString login;
        std::optional<QString> realName;
        std::optional<QString> avatarUrl;
    };

    explicit ModerationDeveloper(Fields fields)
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
