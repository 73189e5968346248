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
        QString id; // the sender's local id until the service confirms it
        qint64 dialogId = 0;
        QString userId;
        QString text;
        QDateTime date; // local time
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

    explicit MessengerMessage(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &id() const { return m_fields.id; }
    qint64 dialogId() const { return m_fields.dialogId; }
    const QString &userId() const { return m_fields.userId; }
    const QString &text() const { return m_fields.text; }
    const QDateTime &date() const { return m_fields.date; }
    const std::optional<QString> &clientMessageId() const { return m_fields.clientMessageId; }
    const std::optional<QString> &fromLogin() const { return m_fields.fromLogin; }
    const std::optional<QString> &fromAvatarUrl() const { return m_fields.fromAvatarUrl; }
    bool edited() const { return m_fields.edited; }
    bool deleted() const { return m_fields.deleted; }
    bool pinned() const { return m_fields.pinned; }
    bool pending() const { return m_fields.pending; }
    bool failed() const { return m_fields.failed; }
    MessengerMessageKind kind() const { return m_fields.kind; }
    const std::optional<MessengerGameInvite> &gameInvite() const { return m_fields.gameInvite; }

    // One line for lists and notifications; the invitation wording is the same
    // in every interface language.
    QString previewText() const;

    // The one copy the system makes: the send failed.
    MessengerMessage copyWith() const;

private:
    Fields m_fields;
};

using MessengerMessagePtr = std::shared_ptr<const MessengerMessage>;

} // namespace velmoro
