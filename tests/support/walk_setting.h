#pragma once
// How far a seeded random walk goes: a positive whole number from the
// environment, to lengthen or replay a walk by hand, else the CI default.

#include <QtGlobal>

namespace velmoro::testing {

inline int walkSetting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace velmoro::testing
