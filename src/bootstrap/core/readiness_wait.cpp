#include "bootstrap/core/readiness_wait.h"

namespace velmoro::bootstrap {

WaitOutcome WaitForReadiness(const ReadinessProbe &probe, std::uint32_t timeoutMs)
{
    const std::uint64_t deadline = probe.nowMs() + timeoutMs;
    while (probe.nowMs() < deadline) {
        if (probe.readyFileExists())
            return {WaitResult::ready};
        if (const auto exitCode = probe.waitForExit(kReadyPollMs)) {
            // A runner may confirm its frame and end within one poll: the file decides.
            if (probe.readyFileExists())
                return {WaitResult::ready};
            return {WaitResult::exited, *exitCode};
        }
    }
    // One last look, so a file written during the final poll still counts.
    if (probe.readyFileExists())
        return {WaitResult::ready};
    return {WaitResult::timedOut};
}

} // namespace velmoro::bootstrap
