#pragma once

#include <QString>

namespace velmoro {

// The platform whose runtime files are requested. Every download targets
// Windows on x64, also on ARM64 machines (they run the x64 build emulated).
struct RuntimePlatform {
    QString os;
    QString arch;

    static RuntimePlatform current() { return {QStringLiteral("windows"), QStringLiteral("x64")}; }
    bool operator==(const RuntimePlatform &) const = default;
};

} // namespace velmoro
