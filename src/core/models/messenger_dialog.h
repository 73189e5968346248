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
  struct Fields {
    qint64 id = 0;  // greater than 0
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
    int memberCount = 0;
    std::optional<QString> createdBy;
    QStringList adminIds;
    bool canManage = false;
    bool verified = false;  // an official dialog counts as verified
    bool official = false;
  };

  struct Changes {
    std::optional<QString> lastMessage;
    std::optional<QDateTime> lastMessageAt;
    std::optional<int> unreadCount;
  };

  explicit MessengerDialog(Fields fields) : f_(std::move(fields)) {}

  qint64 id() const { return f_.id; }
  const QString &title() const { return f_.title; }
  const std::optional<QString> &avatarUrl() const { return f_.avatarUrl; }
  const QString &description() const { return f_.description; }
  const QString &lastMessage() const { return f_.lastMessage; }
  const std::optional<QDateTime> &lastMessageAt() const { return f_.lastMessageAt; }
  int unreadCount() const { return f_.unreadCount; }
  bool isGroup() const { return f_.isGroup; }
  const std::optional<QString> &companionUserId() const { return f_.companionUserId; }
  const std::optional<MessengerMessage> &pinnedMessage() const { return f_.pinnedMessage; }
  const QList<MessengerMember> &members() const { return f_.members; }
  int memberCount() const { return f_.memberCount; }
  const std::optional<QString> &createdBy() const { return f_.createdBy; }
  const QStringList &adminIds() const { return f_.adminIds; }
  bool canManage() const { return f_.canManage; }
  bool verified() const { return f_.verified; }
  bool official() const { return f_.official; }

  // The last-message time can be moved but not removed.
  MessengerDialog copyWith(const Changes &changes) const;

private:
  Fields f_;
};

using MessengerDialogPtr = std::shared_ptr<const MessengerDialog>;

} // namespace velmoro
