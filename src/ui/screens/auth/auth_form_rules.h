#pragma once
// The checks of the sign-in and registration forms, each giving the text of
// its first failing rule or none. Lengths count UTF-16 code units.

#include "core/l10n/launcher_localizations.h"

#include <optional>

namespace velmoro::auth_form_rules {

inline constexpr int signInPasswordMin = 4;
inline constexpr int registrationLoginMin = 3;
inline constexpr int registrationLoginMax = 15;
inline constexpr int registrationPasswordMin = 6;

// Sign-in: a login that is not blank; a password of at least 4 (not trimmed).
std::optional<QString> signInLogin(const QString &text, const AppStrings &texts);
std::optional<QString> signInPassword(const QString &text, const AppStrings &texts);

// Registration, on the trimmed login: length 3..15 first, then no white space.
std::optional<QString> registrationLogin(const QString &text, const AppStrings &texts);
// The trimmed text must be an address by the account client's own pattern.
std::optional<QString> registrationEmail(const QString &text, const AppStrings &texts);
// At least 6 as typed, then no white space at either end.
std::optional<QString> registrationPassword(const QString &text, const AppStrings &texts);

} // namespace velmoro::auth_form_rules
