/*
 * Maps the system's numeric architecture codes to one enum and decides which of two queries to
 * follow. The native-machine query is asked first and the processor query is the fallback; each
 * has its own mapping because the two number the same architectures differently.
 */
#include "bootstrap/core/architecture.h"

namespace velmoro::bootstrap {

NativeArchitecture ArchitectureFromMachine(std::uint16_t machine)
{
    switch (machine) {
    case kMachineAmd64:
        return NativeArchitecture::x64;
    case kMachineArm64:
        return NativeArchitecture::arm64;
    case kMachineI386:
        return NativeArchitecture::x86;
    default:
        return NativeArchitecture::other;
    }
}

NativeArchitecture ArchitectureFromProcessor(std::uint16_t processorArchitecture)
{
    switch (processorArchitecture) {
    case kProcessorIntel:
        return NativeArchitecture::x86;
    case kProcessorAmd64:
        return NativeArchitecture::x64;
    case kProcessorArm64:
        return NativeArchitecture::arm64;
    default:
        return NativeArchitecture::other;
    }
}

NativeArchitecture DetectNativeArchitecture(const ArchitectureProbe &probe)
{
    if (probe.nativeMachine) {
        // Only an empty answer falls through to the processor query. A code that is reported but
        // unknown ends here as other.
        if (const auto machine = probe.nativeMachine())
            return ArchitectureFromMachine(*machine);
    }
    if (probe.processorArchitecture)
        return ArchitectureFromProcessor(probe.processorArchitecture());
    return NativeArchitecture::other;
}

} // namespace velmoro::bootstrap
