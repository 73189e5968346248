#pragma once
// The runner's command line: which of our own arguments go on, and how each
// is quoted so that the runner's C runtime splits it back unchanged.
#include <string>
#include <string_view>
#include <vector>

namespace velmoro::bootstrap {

inline constexpr std::wstring_view kReadyFileOption = L"--bootstrap-ready-file=";
inline constexpr std::wstring_view kLinkScheme = L"velmoro:";

std::wstring QuoteCommandLineArgument(std::wstring_view argument);

// True for an argument that starts with the link scheme, in any letter case.
bool IsVelmoroLink(std::wstring_view argument);

// argv as split from our own command line, program first. Earlier readiness
// options never go on. A link arrives through the registered command as the
// first argument; a raw double quote inside it splits it into more arguments,
// so when the first argument is a link it is the only one that goes on.
std::vector<std::wstring> FilterForwardedArguments(const std::vector<std::wstring> &argv);

std::wstring ReadyFileArgument(std::wstring_view readyFilePath);

std::wstring BuildRunnerCommandLine(std::wstring_view runnerPath, const std::vector<std::wstring> &forwarded,
                                    std::wstring_view readyFilePath);

} // namespace velmoro::bootstrap
