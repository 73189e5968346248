#pragma once
// The run's diagnostic log and the one way fatal failures are reported.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <string_view>

namespace velmoro::bootstrap {

extern std::wstring g_logPath;

// The folder's path, created if missing; empty on failure.
std::wstring GetKnownFolder(REFKNOWNFOLDERID id);
// Per-user local application data, else the temporary folder.
std::wstring LocalDataBase();

void InitBootstrapLog();
void AppendLogLine(std::wstring_view text);
std::wstring FormatLocalTimestamp();
std::wstring DescribeWin32Error(DWORD code);

// Logs the failure, shows the coded box and returns the failure exit code.
int ShowFatalError(std::wstring_view code, std::wstring_view message);

} // namespace velmoro::bootstrap
