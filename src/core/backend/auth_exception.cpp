/*
 * Gives account failures their kind names and one shared text for technical trouble. The text is
 * built from the site address of the current build, and serviceUnavailable wraps it with its kind
 * so callers do not repeat either.
 */
#include "core/backend/auth_exception.h"

#include "core/backend/backend_config.h"

namespace velmoro {

QString toText(AuthFailureKind kind)
{
    switch (kind) {
    case AuthFailureKind::validation:
        return QStringLiteral("AuthFailureKind.validation");
    case AuthFailureKind::serviceUnavailable:
        return QStringLiteral("AuthFailureKind.serviceUnavailable");
    case AuthFailureKind::authRejected:
        return QStringLiteral("AuthFailureKind.authRejected");
    case AuthFailureKind::incorrectPassword:
        return QStringLiteral("AuthFailureKind.incorrectPassword");
    case AuthFailureKind::invalidSession:
        return QStringLiteral("AuthFailureKind.invalidSession");
    }
    // Reached only by a value outside the enum, for example from a cast; the result is then an
    // empty string.
    return {};
}

AuthException::AuthException(QString message, AuthFailureKind kind)
    : VelmoroError(message)
    , m_kind(kind)
{}

QString AuthException::technicalProblemsText()
{
    QUrl support = LauncherBackendConfig::builtInAddress(builtin_hosts::webSite);
    // Replaces only the path, so scheme, host and port stay those of the address this build uses.
    support.setPath(QStringLiteral("/support"));
    return QStringLiteral("У нас технические проблемы. Пожалуйста, обратитесь в поддержку: ") + support.toString();
}

AuthException AuthException::serviceUnavailable()
{
    return AuthException(technicalProblemsText(), AuthFailureKind::serviceUnavailable);
}

} // namespace velmoro
