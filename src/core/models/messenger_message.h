#pragma once

#include "core/models/messenger_game_invite.h"
#include "core/models/messenger_message_kind.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace velmoro {

// One message of a dialog, with its local delivery state.
class MessengerMessage {
public:
  struct Fields {
    QString id;  // the sender's local id until the service confirms it
    qint64 dialogId = 0;
    QString userId;
    QString text;
    QDateTime date;  // local time
    std::optional<QString> clientMessageId;
    std::optional<QString> fromLogin;
    std::optional<QString> fromAvatarUrl;
    bool edited = false;
    bool deleted = false;
    bool pinned = false;
    bool pending = false;
    bool failed = false;
    MessengerMessageKind kind = MessengerMessageKind::text;
    std::optional<MessengerGameInvite> gameInvite;
  };

  explicit MessengerMessage(Fields fields) : f_(std::move(fields)) {}

  const QString &id() const { return f_.id; }
  qint64 dialogId() const { return f_.dialogId; }
  const QString &userId() const { return f_.userId; }
  const QString &text() const { return f_.text; }
  const QDateTime &date() const { return f_.date; }
  const std::optional<QString> &clientMessageId() const { return f_.clientMessageId; }
  const std::optional<QString> &fromLogin() const { return f_.fromLogin; }
  const std::optional<QString> &fromAvatarUrl() const { return f_.fromAvatarUrl; }
  bool edited() const { return f_.edited; }
  bool deleted() const { return f_.deleted; }
  bool pinned() const { return f_.pinned; }
  bool pending() const { return f_.pending; }
  bool failed() const { return f_.failed; }
  MessengerMessageKind kind() const { return f_.kind; }
  const std::optional<MessengerGameInvite> &gameInvite() const { return f_.gameInvite; }

  // One line for lists and notifications; the invitation wording is the same
  // in every interface language.
  QString previewText() const;

  // The one copy the system makes: the send failed.
  MessengerMessage copyWith() const;

private:
  Fields f_;
};

using MessengerMessagePtr = std::shared_ptr<const MessengerMessage>;

} // namespace velmoro
