#include "platform/stack_trace.h"

namespace velmoro {

// Symbol names need dbghelp and debug files, which the delivered build does not ship.
QString currentStackTrace()
{
    return {};
}

} // namespace velmoro
