/*
 * Turns each account operation into one HTTP exchange and a typed result. An operation checks and
 * normalizes its input, builds a query or JSON body, and awaits _getJson or _postJsonRaw, which
 * turn transport errors and unusable replies into the service-unavailable error. The JSON object
 * that comes back is judged by auth_rules: a refusal becomes an AuthException with a mapped text,
 * a success becomes a user, a binding or a send result. No session is kept between calls, so the
 * caller passes the user or token each time.
 */
#include "core/backend/auth_api.h"

#include "core/backend/backend_config.h"

#include <QCoro/QCoroTimer>
#include <QRegularExpression>
#include <QTimer>

namespace velmoro {

using Json = nlohmann::ordered_json;
using auth_rules::AuthOperation;

namespace {

Json text(const QString &value)
{
    // toStdString() gives UTF-8, the encoding nlohmann::json expects in its strings, so Cyrillic
    // logins and passwords pass through unchanged.
    return value.toStdString();
}

AuthException validation(const QString &message)
{
    return AuthException(message, AuthFailureKind::validation);
}

// Used both when the saved id or token is blank and when the service turns the token down, so the
// session sees one kind, invalidSession, for either case.
AuthException sessionExpired()
{
    return AuthException(QStringLiteral("Сессия устарела. Войдите в аккаунт заново."), AuthFailureKind::invalidSession);
}

bool hasSpace(const QString &value)
{
    return std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.isSpace(); });
}

// Built outside the coroutines: GCC 12 cannot keep an initializer list
// across a suspension point.
QueryItems pairQuery(const char *firstName, const QString &first, const char *secondName, const QString &second)
{
    QueryItems query;
    query.append({QString::fromLatin1(firstName), first});
    query.append({QString::fromLatin1(secondName), second});
    return query;
}

// Start of the body for posts made on behalf of a signed-in user; sendEmailBinding and
// changePassword add their own fields to it.
Json sessionBody(const LauncherUser &user)
{
    Json body = Json::object();
    body["userId"] = text(user.userId());
    body["accessToken"] = text(user.accessToken());
    return body;
}

// Request failures of every kind turn into the technical-problems text.
Json acceptedOrUnavailable(const HttpReply &raw)
{
    JsonObjectReply reply = acceptJsonObject(raw);
    if (!reply.ok())
        throw AuthException::serviceUnavailable();
    // The explicit move is needed because returning a member of a local is not an implicit move;
    // without it the whole JSON tree would be copied.
    return std::move(reply.object);
}

// Merges the service's reply with what the caller had saved. Id and token come from the checked
// input, role and rights from the reply, the e-mail from the saved data. The login prefers the
// reply, then the saved login, then the id: with no "login" in the reply, an empty saved login and
// id "42", both the login and a missing display name become "42".
LauncherUser userFromTokenCheck(const Json &reply, const ValidateTokenArgs &args, const QString &userId,
                                const QString &token)
{
    QString login = auth_rules::textOf(reply, "login").value_or(args.login);
    // value_or covers only a missing or null login; this test also catches one that is present but
    // empty, from the reply or from the saved data.
    if (login.isEmpty())
        login = userId;
    LauncherUser::Fields fields;
    fields.userId = userId;
    fields.login = login;
    fields.email = args.email;
    fields.displayName = args.displayName.value_or(login);
    fields.role = auth_rules::roleFromPayload(reply);
    fields.accessToken = token;
    // The moment of this check, not of the original sign-in, so each successful validation renews
    // it.
    fields.authenticatedAt = QDateTime::currentDateTimeUtc();
    fields.isAdmin = auth_rules::asBool(auth_rules::valueOf(reply, "isAdmin"));
    fields.permissions = auth_rules::permissionsFrom(auth_rules::valueOf(reply, "permissions"));
    fields.rights = auth_rules::rightsFrom(auth_rules::valueOf(reply, "rights"));
    return LauncherUser(std::move(fields));
}

// Missing keys do not fail here: the e-mail becomes an empty string and each flag false.
LauncherEmailBinding bindingFromReply(const Json &reply)
{
    LauncherEmailBinding::Fields fields;
    fields.email = auth_rules::textOf(reply, "email").value_or(QString());
    fields.isConfirmedEmail = auth_rules::asBool(auth_rules::valueOf(reply, "isConfirmedEmail"));
    fields.emailChangeUsed = auth_rules::asBool(auth_rules::valueOf(reply, "emailChangeUsed"));
    fields.pendingEmailChange = auth_rules::asBool(auth_rules::valueOf(reply, "pendingEmailChange"));
    return LauncherEmailBinding(std::move(fields));
}

LauncherEmailBindSendResult bindSendResultFromReply(const Json &reply)
{
    return LauncherEmailBindSendResult(auth_rules::asBool(auth_rules::valueOf(reply, "requiresOldAndNewConfirmation")));
}

} // namespace

QUrl AuthApi::defaultBaseUri()
{
    // A function-local static is built on the first call and then reused; C++ guarantees that
    // concurrent first calls build it once.
    static const QUrl uri = LauncherBackendConfig::builtInAddress(builtin_hosts::accounts);
    return uri;
}

AuthApi::AuthApi(QUrl baseUri, std::chrono::milliseconds timeout)
    : m_http(std::move(baseUri), timeout)
{}

bool AuthApi::isEmail(const QString &normalizedEmail)
{
    // The Unicode option widens \s to spaces beyond ASCII. The compiled pattern is static, so
    // later calls reuse it.
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(normalizedEmail).hasMatch();
}

std::optional<QString> AuthApi::signInInputError(const QString &login, const QString &password)
{
    if (login.trimmed().isEmpty())
        return QStringLiteral("Введите логин или email.");
    // Counts the password as typed, in UTF-16 units and without trimming, because signIn sends it
    // untrimmed too.
    if (password.size() < 4)
        return QStringLiteral("Пароль должен быть не короче 4 символов.");
    return std::nullopt;
}

// Reports the first broken rule in the order e-mail, login, password. E-mail and login are judged
// in the trimmed form that registerAccount sends; the password is judged as typed. A login of 3 to
// 15 characters passes, so "  abc  " counts as 3.
std::optional<QString> AuthApi::registrationInputError(const QString &email, const QString &password,
                                                       const QString &login)
{
    if (!isEmail(email.trimmed().toLower()))
        return QStringLiteral("Введите корректный email.");
    const QString name = login.trimmed();
    if (name.size() < 3)
        return QStringLiteral("Логин должен быть не короче 3 символов.");
    if (name.size() > 15)
        return QStringLiteral("Логин должен быть не длиннее 15 символов.");
    // The outer spaces are already trimmed, so this finds only inner ones, as in "ab cd".
    if (hasSpace(name))
        return QStringLiteral("Логин не должен содержать пробелы.");
    if (password.size() < 6)
        return QStringLiteral("Пароль должен быть не короче 6 символов.");
    // front() and back() need a non-empty string; the length rule above guarantees it, so this
    // check must stay after that one.
    if (password.front().isSpace() || password.back().isSpace())
        return QStringLiteral("Пароль не должен начинаться или заканчиваться пробелом.");
    return std::nullopt;
}

// Returns any JSON object the service sends, refusals included; the caller still has to test
// isSuccess and choose the error text.
QCoro::Task<Json> AuthApi::_getJson(QString path, QueryItems query)
{
    // Declared outside the try block so that the reply outlives it and is examined after the
    // handler. Only TransportError is translated here; other exceptions pass on to the awaiting
    // caller.
    HttpReply raw;
    try {
        raw = co_await m_http.get(path, query);
    } catch (const TransportError &) {
        throw AuthException::serviceUnavailable();
    }
    co_return acceptedOrUnavailable(raw);
}

// Leaves the service's refusals to the caller. The e-mail and password operations use it directly
// because their error codes have their own tables, unlike the sign-in and registration codes that
// _postJson maps.
QCoro::Task<Json> AuthApi::_postJsonRaw(QString path, Json body)
{
    HttpReply raw;
    try {
        raw = co_await m_http.postJson(path, std::move(body));
    } catch (const TransportError &) {
        throw AuthException::serviceUnavailable();
    }
    co_return acceptedOrUnavailable(raw);
}

// For sign-in and registration: adds the success test to _postJsonRaw and throws the mapped
// refusal. The operation matters because the same code reads differently in each: "0" means an
// unknown user at login and a taken login at registration.
QCoro::Task<Json> AuthApi::_postJson(QString path, Json body, AuthOperation operation)
{
    Json reply = co_await _postJsonRaw(std::move(path), std::move(body));
    if (!auth_rules::isSuccess(reply)) {
        auto mapped = auth_rules::mapAuthError(reply, operation);
        throw AuthException(mapped.message, mapped.kind);
    }
    co_return reply;
}

// Builds the user after sign-in or registration. The login in the reply wins over the typed one
// and also serves as display name. The e-mail is whatever the caller knows: none after sign-in,
// the submitted address after registration.
LauncherUser AuthApi::_userFromResponse(const Json &reply, const QString &fallbackLogin, std::optional<QString> email)
{
    const auto userId = auth_rules::textOf(reply, "userId");
    const auto token = auth_rules::textOf(reply, "token");
    const QString login = auth_rules::textOf(reply, "login").value_or(fallbackLogin);
    // A success reply without an id or a token cannot start a session, so it is reported as a
    // service failure, not as a rejected login.
    if (!userId || userId->isEmpty() || !token || token->isEmpty())
        throw AuthException::serviceUnavailable();
    LauncherUser::Fields fields;
    fields.userId = *userId;
    fields.login = login;
    fields.email = std::move(email);
    fields.displayName = login;
    fields.role = auth_rules::roleFromPayload(reply);
    fields.accessToken = *token;
    fields.authenticatedAt = QDateTime::currentDateTimeUtc();
    fields.isAdmin = auth_rules::asBool(auth_rules::valueOf(reply, "isAdmin"));
    fields.permissions = auth_rules::permissionsFrom(auth_rules::valueOf(reply, "permissions"));
    fields.rights = auth_rules::rightsFrom(auth_rules::valueOf(reply, "rights"));
    return LauncherUser(std::move(fields));
}

// Parameters are taken by value because the coroutine may outlive the caller's strings once it
// suspends. A validation error is thrown inside the coroutine too, so it is held in the task and
// appears when the task is awaited.
QCoro::Task<LauncherUser> AuthApi::signIn(QString login, QString password)
{
    if (auto error = signInInputError(login, password))
        throw validation(*error);
    const QString name = login.trimmed();
    Json body = Json::object();
    body["login"] = text(name);
    body["password"] = text(password);
    body["source"] = "launcher_pc";
    body["channel"] = "desktop";
    const Json reply = co_await _postJson(QStringLiteral("/login/launcherPC"), std::move(body), AuthOperation::login);
    // The reply's e-mail is not read here, so a user from sign-in has none until the binding is
    // fetched separately.
    co_return _userFromResponse(reply, name, std::nullopt);
}

// All four parameters are QString, so swapped arguments compile without complaint; the order is
// e-mail, language, password, login, while registrationInputError takes e-mail, password, login.
QCoro::Task<LauncherUser> AuthApi::registerAccount(QString email, QString languageCode, QString password, QString login)
{
    if (auto error = registrationInputError(email, password, login))
        throw validation(*error);
    // The same trimming and lower-casing as in the check above, so the address sent is the address
    // that was checked.
    const QString address = email.trimmed().toLower();
    const QString name = login.trimmed();
    Json body = Json::object();
    body["login"] = text(name);
    body["email"] = text(address);
    body["password"] = text(password);
    body["defaultLanguage"] = text(languageCode);
    body["registrationSource"] = "launcher_pc";
    body["registrationChannel"] = "desktop";
    body["source"] = "launcher_pc";
    body["channel"] = "desktop";
    const Json reply =
        co_await _postJson(QStringLiteral("/register/launcherPC"), std::move(body), AuthOperation::register_);
    co_return _userFromResponse(reply, name, address);
}

// Two kinds of failure must stay apart: an unreachable service or unusable reply gives
// serviceUnavailable from _getJson, while a readable refusal gives invalidSession. Merging them
// would make a network outage look like an expired session.
QCoro::Task<LauncherUser> AuthApi::validateToken(ValidateTokenArgs args)
{
    const QString userId = args.userId.trimmed();
    const QString token = args.accessToken.trimmed();
    if (userId.isEmpty() || token.isEmpty())
        throw sessionExpired();
    // The token's key differs by endpoint: "token" here, "access_token" for sign-out,
    // "accessToken" for the e-mail check. The names are part of each request and cannot be unified
    // on this side alone.
    const Json reply = co_await _getJson(QStringLiteral("/loginToken"), pairQuery("userId", userId, "token", token));
    if (!auth_rules::isSuccess(reply))
        throw sessionExpired();
    co_return userFromTokenCheck(reply, args, userId, token);
}

QCoro::Task<void> AuthApi::signOut(std::optional<LauncherUser> user)
{
    if (!user) {
        // Without a user there is nothing to send, so the task just finishes after 120 ms. The
        // timer must be started before it is awaited, because an inactive timer gives no timeout
        // to wait for.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(std::chrono::milliseconds(120));
        co_await pause;
        co_return;
    }
    // No headers of its own, every error ignored; the body read keeps the
    // step limit so a stalled server cannot hang the sign-out.
    try {
        // The reply is not examined, so a refusal by the service looks the same as success.
        co_await m_http.get(QStringLiteral("/logout"),
                            pairQuery("userId", user->userId(), "access_token", user->accessToken()),
                            RequestOptions{.standardHeaders = false});
    } catch (...) {}
}

QCoro::Task<LauncherEmailBinding> AuthApi::fetchEmailBinding(LauncherUser user)
{
    const Json reply = co_await _getJson(QStringLiteral("/email/bind/check"),
                                         pairQuery("userId", user.userId(), "accessToken", user.accessToken()));
    if (!auth_rules::isSuccess(reply))
        throw AuthException(auth_rules::emailBindError(reply), AuthFailureKind::authRejected);
    co_return bindingFromReply(reply);
}

// Checks the new address locally and sends it in the same normalized form. The result tells
// whether both the old and the new address must be confirmed.
QCoro::Task<LauncherEmailBindSendResult> AuthApi::sendEmailBinding(QString newEmail, LauncherUser user)
{
    const QString address = newEmail.trimmed().toLower();
    if (!isEmail(address))
        throw validation(QStringLiteral("Введите корректный email."));
    Json body = sessionBody(user);
    body["newEmail"] = text(address);
    const Json reply = co_await _postJsonRaw(QStringLiteral("/email/bind/send"), std::move(body));
    if (!auth_rules::isSuccess(reply))
        throw AuthException(auth_rules::emailBindError(reply), AuthFailureKind::authRejected);
    co_return bindSendResultFromReply(reply);
}

// The new password comes first and the old one second; both are QString, so a swap compiles.
// Neither is trimmed, since spaces may be part of a password. Success returns nothing, and a
// refusal is thrown with the text passwordChangeError selects.
QCoro::Task<void> AuthApi::changePassword(QString newPassword, QString oldPassword, LauncherUser user)
{
    if (oldPassword.isEmpty())
        throw validation(QStringLiteral("Введите старый пароль."));
    if (newPassword.size() < 6)
        throw validation(QStringLiteral("Новый пароль должен быть длиннее 6 символов."));
    Json body = sessionBody(user);
    body["oldPassword"] = text(oldPassword);
    body["newPassword"] = text(newPassword);
    const Json reply = co_await _postJsonRaw(QStringLiteral("/changePassword"), std::move(body));
    if (!auth_rules::isSuccess(reply))
        throw AuthException(auth_rules::passwordChangeError(reply), AuthFailureKind::authRejected);
}

} // namespace velmoro
