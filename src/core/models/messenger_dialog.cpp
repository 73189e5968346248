#include "core/models/messenger_dialog.h"

namespace velmoro {

MessengerDialog MessengerDialog::copyWith(const Changes &changes) const {
  Fields next = f_;
  next.lastMessage = changes.lastMessage.value_or(f_.lastMessage);
  if (changes.lastMessageAt) {
    next.lastMessageAt = changes.lastMessageAt;
  }
  next.unreadCount = changes.unreadCount.value_or(f_.unreadCount);
  return MessengerDialog(std::move(next));
}

} // namespace velmoro
