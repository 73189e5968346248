/*
 * Interprets the JSON replies of the account service. Small readers fetch a key and accept loosely
 * typed values, and the role, rights and permission rules are built on them. Refusals go through
 * mapAuthError, which first handles replies carrying their own message and then hands coded ones
 * to the login or registration table; e-mail and password changes have separate tables. The
 * functions keep no state beyond constant tables, and an unknown code ends in a general text,
 * never in an exception.
 */
#include "core/backend/auth_rules.h"

#include "core/backend/backend_config.h"
#include "core/utils/lenient_json.h"

#include <QUrl>

#include <cmath>

namespace velmoro::auth_rules {

const Json *valueOf(const Json &object, const char *key)
{
    // The object test lets callers pass an array or a plain value and get nullptr, the same answer
    // as for a missing key.
    return object.is_object() ? lenient::present(object, key) : nullptr;
}

namespace {

// Codes are handled as text, so the tables compare strings; a reply without "error" gives an empty
// code, which matches no table entry.
QString codeOf(const Json &reply)
{
    return textOf(reply, "error").value_or(QString());
}

QString webSiteDomain()
{
    // Takes the host from the constant itself, not through builtInAddress, so a development build
    // names the public site here as well.
    return QUrl(QString::fromLatin1(builtin_hosts::webSite)).host();
}

// Expects lower-case text. The Russian test looks for two word stems anywhere, so endings and word
// order do not matter: "неверный пароль" and "пароль неверен" both match.
bool looksLikeWrongPassword(const QString &lower)
{
    return lower.contains(QLatin1String("incorrect password")) || lower.contains(QLatin1String("wrong password"))
           || lower.contains(QLatin1String("invalid password"))
           || (lower.contains(QStringLiteral("невер")) && lower.contains(QStringLiteral("парол")));
}

} // namespace

std::optional<QString> textOf(const Json &object, const char *key)
{
    return lenient::textForm(valueOf(object, key));
}

bool asBool(const Json *value)
{
    if (value && value->is_boolean())
        return value->get<bool>();
    // A missing value becomes an empty text and so false. The number 1 and the text " Yes " are
    // true; 2 or "on" are false.
    const QString text = lenient::textForm(value).value_or(QString()).trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes");
}

QList<QPair<QString, bool>> rightsFrom(const Json *value)
{
    QList<QPair<QString, bool>> rights;
    if (!value || !value->is_object())
        return rights;
    for (const auto &[key, entry] : value->items()) {
        const QString name = QString::fromStdString(key).trimmed().toLower();
        const bool granted = asBool(&entry);
        // A linear search in a list, not a map, keeps the order in which the rights first
        // appeared. With "Chat": true followed by " chat ": false, the result is one entry,
        // "chat", set to false.
        auto existing =
            std::find_if(rights.begin(), rights.end(), [&](const auto &right) { return right.first == name; });
        if (existing != rights.end())
            existing->second = granted;
        else
            rights.append({name, granted});
    }
    return rights;
}

QStringList permissionsFrom(const Json *value)
{
    QStringList permissions;
    for (const Json *entry : lenient::collectionValues(value)) {
        const QString text = lenient::textForm(entry).value_or(QString()).trimmed().toLower();
        if (!text.isEmpty())
            permissions.append(text);
    }
    return permissions;
}

// The first source that decides wins: a role given by the service, returned in its own letter
// case, then the admin flag, then granted rights, then permissions. A reply with isAdmin true and
// role "Player" therefore stays "Player".
QString roleFromPayload(const Json &payload)
{
    const QString role = textOf(payload, "role").value_or(QString()).trimmed();
    if (!role.isEmpty())
        return role;
    if (asBool(valueOf(payload, "isAdmin")))
        return QStringLiteral("Admin");
    for (const auto &[name, granted] : rightsFrom(valueOf(payload, "rights"))) {
        // A right counts only when its value is true, since listing it with false denies it. Names
        // are compared in lower case because rightsFrom has already lowered them.
        if (granted && (name == QLatin1String("moderation") || name == QLatin1String("games.moderate")))
            return QStringLiteral("Moderator");
    }
    for (const QString &permission : permissionsFrom(valueOf(payload, "permissions"))) {
        // Permissions carry no flag, so being listed is enough. "moderator" is accepted here but
        // not among the rights.
        if (permission == QLatin1String("moderator") || permission == QLatin1String("moderation")
            || permission == QLatin1String("games.moderate"))
            return QStringLiteral("Moderator");
    }
    return QStringLiteral("Player");
}

bool isSuccess(const Json &reply)
{
    // A missing type compares as an empty optional and is not success. The comparison is exact, so
    // "Success" does not pass either.
    return textOf(reply, "type") == QStringLiteral("success");
}

// Replies of type "error_message" carry a text for the player, other refusals a code. The text is
// shown as it came unless it concerns a captcha or, at login, a wrong password.
MappedAuthError mapAuthError(const Json &reply, AuthOperation operation)
{
    if (textOf(reply, "type") == QStringLiteral("error_message")) {
        const QString message =
            textOf(reply, "message").value_or(textOf(reply, "error").value_or(QStringLiteral("Ошибка авторизации.")));
        const QString lower = message.toLower();
        // Tested before the password wording, so a message that mentions both sends the player to
        // the captcha.
        if (lower.contains(QLatin1String("google")) || lower.contains(QLatin1String("captcha"))) {
            return {QStringLiteral("Необходимо пройти captcha. Откройте ") + webSiteDomain()
                        + QStringLiteral(" и повторите попытку."),
                    AuthFailureKind::authRejected};
        }
        // Limited to login because incorrectPassword describes a failed sign-in; at registration
        // the same wording stays an ordinary rejection with the service's text.
        if (operation == AuthOperation::login && looksLikeWrongPassword(lower))
            return {QStringLiteral("Неверный пароль."), AuthFailureKind::incorrectPassword};
        return {message, AuthFailureKind::authRejected};
    }
    if (operation == AuthOperation::login)
        return mapLoginError(reply);
    return {mapRegisterError(reply), AuthFailureKind::authRejected};
}

MappedAuthError mapLoginError(const Json &reply)
{
    const QString code = codeOf(reply);
    if (code == QLatin1String("0"))
        return {QStringLiteral("Такой пользователь не найден."), AuthFailureKind::authRejected};
    if (code == QLatin1String("2"))
        return {QStringLiteral("Слишком много попыток. Попробуйте авторизоваться позже."),
                AuthFailureKind::authRejected};
    if (code == QLatin1String("-220")) {
        return {QStringLiteral("Для аккаунта включена двухфакторная авторизация. Сейчас лаунчер ее не поддерживает."),
                AuthFailureKind::authRejected};
    }
    // The fallback for every other code, a missing one included, so a new login code needs its own
    // branch above to get a different text.
    return {QStringLiteral("Неверный пароль."), AuthFailureKind::incorrectPassword};
}

QString mapRegisterError(const Json &reply)
{
    const QString code = codeOf(reply);
    // Handled before the table because its text depends on another field of the reply, the waiting
    // time.
    if (code == QLatin1String("-10"))
        return retryLaterMessage(reply);
    // The codes have gaps, so each text is stored with its code instead of relying on its position
    // as the e-mail and password tables do.
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("0"), QStringLiteral("Игрок с таким логином уже зарегистрирован, измените его.")},
        {QStringLiteral("1"), QStringLiteral("Пароль слишком слабый. Нужно минимум 6 символов.")},
        {QStringLiteral("3"), QStringLiteral("Для регистрации необходимо пройти captcha.")},
        {QStringLiteral("4"), QStringLiteral("Игрок с таким email уже зарегистрирован, измените его.")},
        {QStringLiteral("5"), QStringLiteral("Уменьшите длину вашего ника до 15 символов.")},
        {QStringLiteral("6"), QStringLiteral("Введите корректный email.")},
        {QStringLiteral("9"), QStringLiteral("Не удалось создать аккаунт. Попробуйте позже.")},
    };
    for (const auto &[key, text] : table) {
        if (key == code)
            return text;
    }
    return QStringLiteral("Регистрация не выполнена. Проверьте поля и попробуйте еще раз.");
}

QString retryLaterMessage(const Json &reply)
{
    bool ok = false;
    // A missing or non-numeric time leaves ok false and leads to the text without a number.
    const double ms = textOf(reply, "time_ms").value_or(QString()).trimmed().toDouble(&ok);
    // Compared as a real before any conversion: nan fails both tests, and a
    // wait beyond a day (up to 1e308 or inf) is no count a player can use.
    constexpr double dayMs = 86400.0 * 1000.0;
    if (ok && ms > 0 && ms <= dayMs) {
        // Rounded up so the player is never told to return too early: 1500 ms gives 2 seconds, 1
        // ms gives 1, and the largest accepted wait, 86400000 ms, gives 86400.
        const auto seconds = qint64(std::ceil(ms / 1000.0));
        return QStringLiteral("Слишком много попыток регистрации. Попробуйте через %1 сек.").arg(seconds);
    }
    return QStringLiteral("Слишком много попыток регистрации. Попробуйте позже.");
}

QString emailBindError(const Json &reply)
{
    // The position is the service's code, 0 to 11, so inserting or reordering a text shifts the
    // meaning of those after it. Code "4", for instance, picks the address already bound to
    // another account.
    static const QStringList texts = {
        QStringLiteral("Пользователь не найден."),
        QStringLiteral("Неверный токен авторизации. Войдите заново."),
        QStringLiteral("Письмо подтверждения уже было отправлено. Повторите попытку позже."),
        QStringLiteral("Сначала подтвердите текущую почту аккаунта."),
        QStringLiteral("Эта почта уже привязана к другому аккаунту."),
        QStringLiteral("Введите корректный email."),
        QStringLiteral("Новая почта совпадает с текущей."),
        QStringLiteral("Вы уже изменяли почту один раз. Повторная смена запрещена."),
        QStringLiteral("Сервис отправки писем настроен неправильно. Обратитесь в поддержку."),
        QStringLiteral("Почтовый сервис отклонил адрес. Проверьте email и попробуйте снова."),
        QStringLiteral("Сервис отправки писем временно ограничен. Попробуйте позже."),
        QStringLiteral("Сервис отправки писем временно недоступен. Попробуйте позже."),
    };
    const QString code = codeOf(reply);
    for (int i = 0; i < texts.size(); ++i) {
        // Compares the text instead of converting the code to a number, so an empty or non-numeric
        // code cannot turn into index 0.
        if (code == QString::number(i))
            return texts[i];
    }
    return QStringLiteral("Не удалось отправить письмо подтверждения.");
}

QString passwordChangeError(const Json &reply)
{
    // Indexed by code like the e-mail table, but with its own meanings: "2" is a wrong old
    // password here and an already sent letter there.
    static const QStringList texts = {
        QStringLiteral("Пользователь не найден."),
        QStringLiteral("Неверный токен авторизации. Войдите заново."),
        QStringLiteral("Старый пароль неправильный."),
        QStringLiteral("Новый пароль должен быть длиннее 6 символов."),
    };
    const QString code = codeOf(reply);
    for (int i = 0; i < texts.size(); ++i) {
        if (code == QString::number(i))
            return texts[i];
    }
    return QStringLiteral("Не удалось изменить пароль.");
}

} // namespace velmoro::auth_rules
