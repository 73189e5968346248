#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <vector>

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

    // The first non-empty candidate object decides; none when it names neither
    // an id nor a login. `creatorFallback` may be nullptr.
    static std::optional<ModerationDeveloper> fromSources(const std::vector<const nlohmann::ordered_json *> &candidates,
                                                          const nlohmann::ordered_json *creatorFallback);

    const QString &id() const { return m_fields.id; }
    const QString &login() const { return m_fields.login; }
    const std::optional<QString> &realName() const { return m_fields.realName; }
    const std::optional<QString> &avatarUrl() const { return m_fields.avatarUrl; }

private:
    Fields m_fields;
};

} // namespace velmoro
