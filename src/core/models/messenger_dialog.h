/*
 * Describes one messenger conversation, direct or group, as a value without setters. The
 * constructor takes a complete Fields bundle, and copyWith updates only the parts named in
 * Changes: the last message, its time and the unread count. Dialogs are shared through a pointer
 * to const, so an update produces a new object and leaves the one others hold untouched.
 */
#pragma once

#include "core/models/messenger_member.h"
#include "core/models/messenger_message.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmoro {

// A direct dialog or a group.
class MessengerDialog {
public:
    // Unread counts are kept within 0..this: a service's count beyond it says no more.
    static constexpr int kMaxUnreadCount = 1'000'000;

    // The constructor stores these values as given, so whoever fills them keeps the stated ranges
    // and the link between official and verified.
    struct Fields {
        qint64 id = 0; // greater than 0
        QString title;
        std::optional<QString> avatarUrl;
        QString description;
        QString lastMessage;
        std::optional<QDateTime> lastMessageAt;
        int unreadCount = 0;
        bool isGroup = false;
        std::optional<QString> companionUserId;
        std::optional<MessengerMessage> pinnedMessage;
        QList<MessengerMember> members;
        // Stored apart from the members list and not computed from it, so the two have to be set
        // together.
        int memberCount = 0;
        std::optional<QString> createdBy;
        QStringList adminIds;
        bool canManage = false;
        bool verified = false; // an official dialog counts as verified
        bool official = false;
    };

    // Title, members and rights have no entry here; changing them takes a newly filled Fields.
    struct Changes {
        std::optional<QString> lastMessage;
        std::optional<QDateTime> lastMessageAt;
        // Replaces the count instead of adding to it: 3 over a stored 5 gives 3, and 0 clears it.
        // It is not clamped here, so pass a value within 0..kMaxUnreadCount.
        std::optional<int> unreadCount;
    };

    explicit MessengerDialog(Fields fields)
        : m_fields(std::move(fields))
    {}

    qint64 id() const { return m_fields.id; }
    const QString &title() const { return m_fields.title; }
    const std::optional<QString> &avatarUrl() const { return m_fields.avatarUrl; }
    const QString &description() const { return m_fields.description; }
    const QString &lastMessage() const { return m_fields.lastMessage; }
    const std::optional<QDateTime> &lastMessageAt() const { return m_fields.lastMessageAt; }
    int unreadCount() const { return m_fields.unreadCount; }
    bool isGroup() const { return m_fields.isGroup; }
    const std::optional<QString> &companionUserId() const { return m_fields.companionUserId; }
    const std::optional<MessengerMessage> &pinnedMessage() const { return m_fields.pinnedMessage; }
    const QList<MessengerMember> &members() const { return m_fields.members; }
    int memberCount() const { return m_fields.memberCount; }
    const std::optional<QString> &createdBy() const { return m_fields.createdBy; }
    const QStringList &adminIds() const { return m_fields.adminIds; }
    bool canManage() const { return m_fields.canManage; }
    bool verified() const { return m_fields.verified; }
    bool official() const { return m_fields.official; }

    // The last-message time can be moved but not removed.
    MessengerDialog copyWith(const Changes &changes) const;

private:
    Fields m_fields;
};

using MessengerDialogPtr = std::shared_ptr<const MessengerDialog>;

} // namespace velmoro
