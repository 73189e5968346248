/*
 * Builds a message's one-line preview and its failed copy, both from the message's own fields.
 */
#include "core/models/messenger_message.h"

namespace velmoro {

QString MessengerMessage::previewText() const
{
    // Both the kind and a stored invite are required; an invitation without its data shows the
    // plain text.
    if (m_fields.kind != MessengerMessageKind::gameInvite || !m_fields.gameInvite) {
        return m_fields.text;
    }
    const QString inviter =
        m_fields.gameInvite->inviterLogin().value_or(m_fields.fromLogin.value_or(QStringLiteral("Игрок")));
    return inviter + QStringLiteral(" приглашает в ") + m_fields.gameInvite->gameTitle();
}

MessengerMessage MessengerMessage::copyWith() const
{
    Fields next = m_fields;
    next.pending = false;
    next.failed = true;
    return MessengerMessage(std::move(next));
}

} // namespace velmoro
