#pragma once
// Native processor architecture of the machine, independent of the bitness
// of the bootstrap process itself.
#include <cstdint>
#include <functional>
#include <optional>

namespace velmoro::bootstrap {

enum class NativeArchitecture { x86 = 0, x64 = 1, arm64 = 2, other = 3 };

// Image file machine types as Windows reports them for the native machine.
inline constexpr std::uint16_t kMachineI386 = 0x014C;
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;
inline constexpr std::uint16_t kMachineArm64 = 0xAA64;

// Processor architecture values of the native system information.
inline constexpr std::uint16_t kProcessorIntel = 0;
inline constexpr std::uint16_t kProcessorAmd64 = 9;
inline constexpr std::uint16_t kProcessorArm64 = 12;

NativeArchitecture ArchitectureFromMachine(std::uint16_t machine);
NativeArchitecture ArchitectureFromProcessor(std::uint16_t processorArchitecture);

struct ArchitectureProbe {
    // Empty when the system lacks the native-machine query; returns nothing
    // when the query exists but fails.
    std::function<std::optional<std::uint16_t>()> nativeMachine;
    std::function<std::uint16_t()> processorArchitecture;
};

// A 32-bit process sees only an emulated x86 in the system information on
// ARM64 Windows, so the native-machine query comes first.
NativeArchitecture DetectNativeArchitecture(const ArchitectureProbe &probe);

} // namespace velmoro::bootstrap
