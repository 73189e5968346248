/*
 * Cuts and joins path texts, taking both slashes as separators but writing backslashes when
 * joining. The folder functions go through JoinPath, so they accept a base with or without a
 * trailing separator.
 */
#include "bootstrap/core/paths.h"

namespace velmoro::bootstrap {

bool IsPathSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Drops the last component first, then the separators before it. C:\a.exe gives C: without its
// backslash, which JoinPath puts back; a bare file name gives an empty text.
std::wstring ParentFolder(std::wstring_view path)
{
    std::size_t end = path.size();
    while (end > 0 && !IsPathSeparator(path[end - 1]))
        --end;
    while (end > 0 && IsPathSeparator(path[end - 1]))
        --end;
    return std::wstring(path.substr(0, end));
}

std::wstring JoinPath(std::wstring_view base, std::wstring_view relative)
{
    while (!base.empty() && IsPathSeparator(base.back()))
        base.remove_suffix(1);
    while (!relative.empty() && IsPathSeparator(relative.front()))
        relative.remove_prefix(1);
    std::wstring joined(base);
    joined.push_back(L'\\');
    joined.append(relative);
    return joined;
}

std::wstring LogFolder(std::wstring_view base)
{
    return JoinPath(JoinPath(base, kProductFolder), L"logs");
}

std::wstring ReadyFileFolder(std::wstring_view base)
{
    return JoinPath(JoinPath(base, kProductFolder), L"bootstrap");
}

std::wstring ReadyFileName(std::uint32_t processId, std::uint64_t tickCount)
{
    return L"ready-" + std::to_wstring(processId) + L"-" + std::to_wstring(tickCount) + L".json";
}

// The quotes keep a path with spaces together as one argument when the command is run.
std::wstring UrlOpenCommand(std::wstring_view executablePath)
{
    std::wstring command = L"\"";
    command.append(executablePath);
    command.append(L"\" \"%1\"");
    return command;
}

} // namespace velmoro::bootstrap
