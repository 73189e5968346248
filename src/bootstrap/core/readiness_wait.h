#pragma once
// Waiting for the runner's first frame: the readiness file appears, the
// runner ends first, or the time runs out. Clock and probes are injected.
#include <cstdint>
#include <functional>
#include <optional>

namespace velmoro::bootstrap {

#ifdef VELMORO_BOOTSTRAP_READY_TIMEOUT_MS
inline constexpr std::uint32_t kReadyTimeoutMs = VELMORO_BOOTSTRAP_READY_TIMEOUT_MS;
#else
inline constexpr std::uint32_t kReadyTimeoutMs = 25000;
#endif
inline constexpr std::uint32_t kReadyPollMs = 100;

struct ReadinessProbe {
    std::function<std::uint64_t()> nowMs;
    std::function<bool()> readyFileExists;
    // Waits up to the given time for the runner to end; its exit code once it has.
    std::function<std::optional<std::uint32_t>(std::uint32_t timeoutMs)> waitForExit;
};

enum class WaitResult { ready, exited, timedOut };

struct WaitOutcome {
    WaitResult result;
    std::uint32_t exitCode = 0;
};

WaitOutcome WaitForReadiness(const ReadinessProbe &probe, std::uint32_t timeoutMs = kReadyTimeoutMs);

} // namespace velmoro::bootstrap
