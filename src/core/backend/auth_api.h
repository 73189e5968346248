#pragma once
// Client of the account service: sign-in, registration, the saved-session
// check, sign-out, the e-mail binding and the password change. Checks its
// input before sending and reports every failure as AuthException.
// Passwords and tokens travel only in bodies and queries; they are never
// logged and never part of an error text.

#include "core/backend/auth_exception.h"
#include "core/backend/auth_rules.h"
#include "core/models/launcher_email_bind_send_result.h"
#include "core/models/launcher_email_binding.h"
#include "core/models/launcher_user.h"
#include "core/net/json_request.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <optional>

namespace velmoro {

struct ValidateTokenArgs {
    QString userId;
    QString accessToken;
    QString login;
    std::optional<QString> displayName;
    std::optional<QString> email;
};

class AuthApi {
public:
    static QUrl defaultBaseUri();
    static constexpr std::chrono::milliseconds defaultTimeout{12000};

    explicit AuthApi(QUrl baseUri = defaultBaseUri(), std::chrono::milliseconds timeout = defaultTimeout);

    const QUrl &baseUri() const { return m_http.baseUrl(); }
    std::chrono::milliseconds timeout() const { return m_http.stepTimeout(); }

    QCoro::Task<LauncherUser> signIn(QString login, QString password);
    // The session's "register"; the language code is the interface language.
    QCoro::Task<LauncherUser> registerAccount(QString email, QString languageCode, QString password, QString login);
    QCoro::Task<LauncherUser> validateToken(ValidateTokenArgs args);
    // Never fails.
    QCoro::Task<void> signOut(std::optional<LauncherUser> user);
    QCoro::Task<LauncherEmailBinding> fetchEmailBinding(LauncherUser user);
    QCoro::Task<LauncherEmailBindSendResult> sendEmailBinding(QString newEmail, LauncherUser user);
    QCoro::Task<void> changePassword(QString newPassword, QString oldPassword, LauncherUser user);

    // The local input rules the forms repeat; nullopt when the input passes.
    static std::optional<QString> signInInputError(const QString &login, const QString &password);
    static std::optional<QString> registrationInputError(const QString &email, const QString &password,
                                                         const QString &login);
    static bool isEmail(const QString &normalizedEmail);

private:
    QCoro::Task<nlohmann::ordered_json> _getJson(QString path, QueryItems query);
    QCoro::Task<nlohmann::ordered_json> _postJsonRaw(QString path, nlohmann::ordered_json body);
    QCoro::Task<nlohmann::ordered_json> _postJson(QString path, nlohmann::ordered_json body,
                                                  auth_rules::AuthOperation operation);
    static LauncherUser _userFromResponse(const nlohmann::ordered_json &reply, const QString &fallbackLogin,
                                          std::optional<QString> email);

    JsonRequestClient m_http;
};

} // namespace velmoro
