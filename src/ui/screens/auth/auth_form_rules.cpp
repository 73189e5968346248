/*
 * Maps the text of a form field to the message of the first rule it breaks, or to nullopt when it
 * breaks none. Logins and e-mail addresses are judged trimmed, passwords exactly as typed. The
 * functions keep no state and leave their input unchanged, so a caller that wants the trimmed text
 * must trim it itself.
 */
#include "ui/screens/auth/auth_form_rules.h"

#include "core/backend/auth_api.h"

namespace velmoro::auth_form_rules {

std::optional<QString> signInLogin(const QString &text, const AppStrings &texts)
{
    if (text.trimmed().isEmpty())
        return texts.validationLoginRequired();
    return std::nullopt;
}

std::optional<QString> signInPassword(const QString &text, const AppStrings &texts)
{
    if (text.size() < signInPasswordMin)
        return texts.validationPasswordShort(signInPasswordMin);
    return std::nullopt;
}

std::optional<QString> registrationLogin(const QString &text, const AppStrings &texts)
{
    const QString login = text.trimmed();
    if (login.size() < registrationLoginMin)
        return texts.validationLoginShort();
    if (login.size() > registrationLoginMax)
        return texts.validationLoginLong();
    // After trimming, white space can only be left inside: "ab cd" passes the length checks with 5
    // and fails here.
    for (const QChar c : login)
        if (c.isSpace())
            return texts.validationLoginSpaces();
    return std::nullopt;
}

std::optional<QString> registrationEmail(const QString &text, const AppStrings &texts)
{
    if (!AuthApi::isEmail(text.trimmed()))
        return texts.validationEmail();
    return std::nullopt;
}

std::optional<QString> registrationPassword(const QString &text, const AppStrings &texts)
{
    if (text.size() < registrationPasswordMin)
        return texts.validationPasswordShort(registrationPasswordMin);
    // "abcde " passes the length check with 6 and is refused here, while "abc def" passes, as
    // inner spaces are allowed.
    if (text != text.trimmed())
        return texts.validationPasswordSpaces();
    return std::nullopt;
}

} // namespace velmoro::auth_form_rules
