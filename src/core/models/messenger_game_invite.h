#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmoro {

// A game invitation carried in a message. One made only from an invite link
// has an empty game title.
class MessengerGameInvite {
public:
    struct Fields {
        QString inviteId;
        QString gameTitle;
        std::optional<QString> gameIconUrl;
        std::optional<QString> inviterLogin;
        QDateTime expiresAt; // local time
    };

    explicit MessengerGameInvite(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &inviteId() const { return m_fields.inviteId; }
    const QString &gameTitle() const { return m_fields.gameTitle; }
    const std::optional<QString> &gameIconUrl() const { return m_fields.gameIconUrl; }
    const std::optional<QString> &inviterLogin() const { return m_fields.inviterLogin; }
    const QDateTime &expiresAt() const { return m_fields.expiresAt; }

    // Expired from the instant of `expiresAt` on.
    bool isExpired() const { return isExpiredAt(QDateTime::currentDateTime()); }
    bool isExpiredAt(const QDateTime &now) const { return !(m_fields.expiresAt > now); }

private:
    Fields m_fields;
};

} // namespace velmoro
