/*
 * Asks Windows for the user's locale name; a failure gives an empty string.
 */
#include "platform/system_locale.h"

#include <windows.h>

namespace velmoro::platform {

QString systemLocaleName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    // The length counts the terminating null: "uk-UA" returns 6, and 5 characters are kept.
    if (length <= 1)
        return {};
    return QString::fromWCharArray(name, length - 1);
}

} // namespace velmoro::platform
