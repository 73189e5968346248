#pragma once

#include <QString>

namespace velmoro {
// The current call stack, one frame a line; empty where the platform gives none.
QString currentStackTrace();
} // namespace velmoro
