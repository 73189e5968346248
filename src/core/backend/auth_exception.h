#pragma once
// Failure of every account operation: a Russian text for the player and a
// kind that tells the session what happened.

#include <QString>

#include <stdexcept>

namespace velmoro {

enum class AuthFailureKind { validation, serviceUnavailable, authRejected, incorrectPassword, invalidSession };

// "AuthFailureKind.validation", ...
QString toText(AuthFailureKind kind);

class AuthException : public std::runtime_error {
public:
    AuthException(QString message, AuthFailureKind kind);

    const QString &message() const { return m_message; }
    AuthFailureKind kind() const { return m_kind; }

    // The technical-problems text with the support page address.
    static AuthException serviceUnavailable();
    static QString technicalProblemsText();

private:
    QString m_message;
    AuthFailureKind m_kind;
};

} // namespace velmoro
