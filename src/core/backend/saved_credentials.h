#pragma once
// The saved sign-in data in memory: the login and password of the last
// successful sign-in and, optionally, the session with the player's names.

#include <QString>

#include <optional>

namespace velmoro {

class SavedCredentials {
public:
    struct Fields {
        QString login;    // trimmed, "" when none
        QString password; // as typed, "" when none
        std::optional<QString> userId;
        std::optional<QString> accessToken;
        std::optional<QString> displayName;
        std::optional<QString> email;
    };

    explicit SavedCredentials(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &login() const { return m_fields.login; }
    const QString &password() const { return m_fields.password; }
    const std::optional<QString> &userId() const { return m_fields.userId; }
    const std::optional<QString> &accessToken() const { return m_fields.accessToken; }
    const std::optional<QString> &displayName() const { return m_fields.displayName; }
    const std::optional<QString> &email() const { return m_fields.email; }

    // A login and a password to fill the sign-in form with.
    bool isValid() const { return !m_fields.login.trimmed().isEmpty() && !m_fields.password.isEmpty(); }
    // A user id and an access token to check.
    bool hasSession() const
    {
        return m_fields.userId && !m_fields.userId->trimmed().isEmpty() && m_fields.accessToken
               && !m_fields.accessToken->trimmed().isEmpty();
    }
    SavedCredentials withoutSession() const
    {
        Fields next = m_fields;
        next.userId.reset();
        next.accessToken.reset();
        return SavedCredentials(std::move(next));
    }

private:
    Fields m_fields;
};

} // namespace velmoro
