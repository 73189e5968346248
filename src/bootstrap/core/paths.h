#pragma once
// Windows path texts built without touching the file system.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmoro::bootstrap {

inline constexpr std::wstring_view kProductFolder = L"Velmoro";
inline constexpr std::wstring_view kLogFileName = L"bootstrap-latest.log";

bool IsPathSeparator(wchar_t c);

// The path without its last component and without trailing separators.
std::wstring ParentFolder(std::wstring_view path);

// Joins with exactly one backslash, whatever separators the base ends with.
std::wstring JoinPath(std::wstring_view base, std::wstring_view relative);

// <base>\Velmoro\logs and <base>\Velmoro\bootstrap
std::wstring LogFolder(std::wstring_view base);
std::wstring ReadyFileFolder(std::wstring_view base);

// "ready-<pid>-<ticks>.json"
std::wstring ReadyFileName(std::uint32_t processId, std::uint64_t tickCount);

// The registered open command: the quoted executable and a quoted %1.
std::wstring UrlOpenCommand(std::wstring_view executablePath);

} // namespace velmoro::bootstrap
