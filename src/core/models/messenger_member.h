#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// A member of a group dialog.
class MessengerMember {
public:
    struct Fields {
        QString userId;
        QString name; // never empty
        std::optional<QString> avatarUrl;
        bool isOwner = false; // flagged as owner, or the group's creator
        bool isAdmin = false; // flagged, the owner, or listed as administrator
    };

    explicit MessengerMember(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &userId() const { return m_fields.userId; }
    const QString &name() const { return m_fields.name; }
    const std::optional<QString> &avatarUrl() const { return m_fields.avatarUrl; }
    bool isOwner() const { return m_fields.isOwner; }
    bool isAdmin() const { return m_fields.isAdmin; }

private:
    Fields m_fields;
};

} // namespace velmoro
