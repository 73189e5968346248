#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmoro {

// The signed-in account with its session token and rights.
class LauncherUser {
public:
    struct Fields {
        QString userId;
        QString login;
        std::optional<QString> email;
        QString displayName;
        QString role;
        QString accessToken;
        QDateTime authenticatedAt; // UTC
        bool isAdmin = false;
        QStringList permissions;
        QList<QPair<QString, bool>> rights; // in the reply's order
    };

    explicit LauncherUser(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &userId() const { return m_fields.userId; }
    const QString &login() const { return m_fields.login; }
    const std::optional<QString> &email() const { return m_fields.email; }
    const QString &displayName() const { return m_fields.displayName; }
    const QString &role() const { return m_fields.role; }
    const QString &accessToken() const { return m_fields.accessToken; }
    const QDateTime &authenticatedAt() const { return m_fields.authenticatedAt; }
    bool isAdmin() const { return m_fields.isAdmin; }
    const QStringList &permissions() const { return m_fields.permissions; }
    const QList<QPair<QString, bool>> &rights() const { return m_fields.rights; }

    // Only the shown names and the e-mail change; the e-mail can be replaced
    // but never removed.
    LauncherUser copyWith(std::optional<QString> displayName = std::nullopt,
                          std::optional<QString> email = std::nullopt,
                          std::optional<QString> login = std::nullopt) const;

    // Whether the account may open the moderation queue.
    bool hasModerationClaim() const;

private:
    Fields m_fields;
};

using LauncherUserPtr = std::shared_ptr<const LauncherUser>;

} // namespace velmoro
