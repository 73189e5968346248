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

    explicit SavedCredentials(Fields fields) : f_(std::move(fields)) {}

    const QString &login() const { return f_.login; }
    const QString &password() const { return f_.password; }
    const std::optional<QString> &userId() const { return f_.userId; }
    const std::optional<QString> &accessToken() const { return f_.accessToken; }
    const std::optional<QString> &displayName() const { return f_.displayName; }
    const std::optional<QString> &email() const { return f_.email; }

    // A login and a password to fill the sign-in form with.
    bool isValid() const { return !f_.login.trimmed().isEmpty() && !f_.password.isEmpty(); }
    // A user id and an access token to check.
    bool hasSession() const
    {
        return f_.userId && !f_.userId->trimmed().isEmpty() && f_.accessToken && !f_.accessToken->trimmed().isEmpty();
    }
    SavedCredentials withoutSession() const
    {
        Fields next = f_;
        next.userId.reset();
        next.accessToken.reset();
        return SavedCredentials(std::move(next));
    }

private:
    Fields f_;
};

} // namespace velmoro
