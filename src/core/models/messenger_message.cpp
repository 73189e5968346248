#include "core/models/messenger_message.h"

namespace velmoro {

QString MessengerMessage::previewText() const {
  if (f_.kind != MessengerMessageKind::gameInvite || !f_.gameInvite) {
    return f_.text;
  }
  const QString inviter = f_.gameInvite->inviterLogin().value_or(
      f_.fromLogin.value_or(QStringLiteral("Игрок")));
  return inviter + QStringLiteral(" приглашает в ") + f_.gameInvite->gameTitle();
}

MessengerMessage MessengerMessage::copyWith() const {
  Fields next = f_;
  next.pending = false;
  next.failed = true;
  return MessengerMessage(std::move(next));
}

} // namespace velmoro
