#pragma once
// The system calls of the start-up flow, each small and on its own.
#include "bootstrap/core/architecture.h"

#include <windows.h>

#include <string>
#include <vector>

namespace velmoro::bootstrap {

// False only for "file or path not found"; any other failure throws.
bool PathExists(const std::wstring &path);

// Full path of this executable; empty when it cannot be had whole.
std::wstring ExecutablePath();

void RegisterUrlProtocol(const std::wstring &executablePath);
NativeArchitecture DetectNativeArchitecture();
std::wstring MakeReadyFilePath();
std::vector<std::wstring> CollectForwardedArguments();

} // namespace velmoro::bootstrap
