/*
 * Turns the calling thread's stack into text, from at most 48 captured frames.
 */
#include "platform/stack_trace.h"

#include <execinfo.h>

#include <cstdlib>

namespace velmoro {

QString currentStackTrace()
{
    void *frames[48];
    const int count = ::backtrace(frames, 48);
    char **symbols = ::backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QString text;
    for (int i = 1; i < count; ++i) { // frame 0 is this function
        if (i > 1)
            text += QLatin1Char('\n');
        text += QString::fromLocal8Bit(symbols[i]);
    }
    // One block holds the array and its strings, so the strings are not freed singly.
    std::free(symbols);
    return text;
}

} // namespace velmoro
