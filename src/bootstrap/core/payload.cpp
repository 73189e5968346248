/*
 * Picks the folder the runner starts from and lists what that folder lacks. Selection comes first
 * and its result is the folder to check; the file system and the log are reached only through the
 * callbacks passed in.
 */
#include "bootstrap/core/payload.h"

#include "bootstrap/core/paths.h"

namespace velmoro::bootstrap {

std::wstring SelectPayloadDirectory(std::wstring_view installFolder, NativeArchitecture architecture,
                                    const ExistsProbe &exists, const LogSink &log)
{
    if (architecture == NativeArchitecture::arm64) {
        const std::wstring arm64 = JoinPath(installFolder, kArm64PayloadFolder);
        // Only the runner itself decides for ARM64. A folder that has it but lacks other entries
        // is still chosen, and FindMissingPayloadFiles then reports them.
        if (exists(JoinPath(arm64, kRunnerFileName))) {
            log(kLogArm64Payload);
            return arm64;
        }
        log(kLogArm64Fallback);
    } else if (architecture != NativeArchitecture::x64) {
        return {};
    }
    log(kLogX64Payload);
    return JoinPath(installFolder, kX64PayloadFolder);
}

std::vector<std::wstring> FindMissingPayloadFiles(std::wstring_view payloadFolder, const ExistsProbe &exists)
{
    std::vector<std::wstring> missing;
    for (const auto entry : kRequiredPayloadEntries) {
        if (!exists(JoinPath(payloadFolder, entry)))
            missing.emplace_back(entry);
    }
    return missing;
}

} // namespace velmoro::bootstrap
