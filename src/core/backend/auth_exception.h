#pragma once
// Failure of every account operation: a Russian text for the player and a
// kind that tells the session what happened.

#include "core/utils/velmoro_error.h"

namespace velmoro {

enum class AuthFailureKind { validation, serviceUnavailable, authRejected, incorrectPassword, invalidSession };

// "AuthFailureKind.validation", ...
QString toText(AuthFailureKind kind);

class AuthException : public VelmoroError {
public:
    AuthException(QString message, AuthFailureKind kind);

    AuthFailureKind kind() const { return m_kind; }

    // The technical-problems text with the support page address.
    static AuthException serviceUnavailable();
    static QString technicalProblemsText();

private:
    AuthFailureKind m_kind;
};

} // namespace velmoro
