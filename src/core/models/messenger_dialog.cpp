/*
 * Derives a dialog with a new last message, time or unread count.
 */
#include "core/models/messenger_dialog.h"

namespace velmoro {

MessengerDialog MessengerDialog::copyWith(const Changes &changes) const
{
    Fields next = m_fields;
    next.lastMessage = changes.lastMessage.value_or(m_fields.lastMessage);
    // An unset time means "keep", so it must not overwrite the stored one.
    if (changes.lastMessageAt) {
        next.lastMessageAt = changes.lastMessageAt;
    }
    next.unreadCount = changes.unreadCount.value_or(m_fields.unreadCount);
    return MessengerDialog(std::move(next));
}

} // namespace velmoro
