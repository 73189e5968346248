#pragma once
// The runner's payload: which build folder to use and which entries it needs.
#include "bootstrap/core/architecture.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoro::bootstrap {

inline constexpr std::wstring_view kRunnerFileName = L"velmoro_launcher.exe";
inline constexpr std::wstring_view kX64PayloadFolder = L"app\\x64";
inline constexpr std::wstring_view kArm64PayloadFolder = L"app\\arm64";

// Tested in this order and reported with these texts.
inline constexpr std::array<std::wstring_view, 8> kRequiredPayloadEntries = {
    L"velmoro_launcher.exe", L"Qt6Core.dll",  L"msvcp140.dll",     L"vcruntime140.dll",
    L"vcruntime140_1.dll",   L"data\\app.so", L"data\\icudtl.dat", L"data\\assets",
};

inline constexpr std::wstring_view kLogArm64Payload = L"Selected native ARM64 launcher payload";
inline constexpr std::wstring_view kLogArm64Fallback =
    L"ARM64 payload is absent; falling back to Windows x64 emulation";
inline constexpr std::wstring_view kLogX64Payload = L"Selected Windows x64 launcher payload";

// Existence of a file or folder; may throw when the system cannot tell.
using ExistsProbe = std::function<bool(const std::wstring &path)>;
using LogSink = std::function<void(std::wstring_view text)>;

// Empty for an architecture other than x64 or ARM64.
std::wstring SelectPayloadDirectory(std::wstring_view installFolder, NativeArchitecture architecture,
                                    const ExistsProbe &exists, const LogSink &log);

std::vector<std::wstring> FindMissingPayloadFiles(std::wstring_view payloadFolder, const ExistsProbe &exists);

} // namespace velmoro::bootstrap
