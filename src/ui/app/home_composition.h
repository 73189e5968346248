#pragma once
// The home shell's pages and dialogs, taken from their areas.

#include "ui/screens/home/home_pages.h"

namespace velmoro {

HomePages composeHomePages();

} // namespace velmoro
