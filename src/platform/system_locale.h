#pragma once

#include <QString>

namespace velmoro::platform {

// The operating system's locale name for the current user, such as "uk-UA" or
// "de_DE.UTF-8"; empty when the system reports none.
QString systemLocaleName();

} // namespace velmoro::platform
