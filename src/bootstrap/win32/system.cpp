/*
 * Wraps the Windows calls the start needs: file tests, the executable's path, the registry, the
 * machine type, the readiness path and the arguments. Results are handed on as plain strings and
 * values, while decisions such as which arguments go on are left to the core functions. Failures
 * come back in different ways: an empty result, a log line or, from PathExists, an exception.
 */
#include "bootstrap/win32/system.h"

#include "bootstrap/core/command_line.h"
#include "bootstrap/core/paths.h"
#include "bootstrap/win32/bootstrap_log.h"

#include <shellapi.h>
#include <shlobj.h>

#include <stdexcept>

namespace velmoro::bootstrap {

namespace {

constexpr DWORD kPathBufferSize = 32768;

// The size is in bytes and includes the terminating null: with two-byte characters, "ab" takes 6.
// A null name sets the key's default value.
void SetStringValue(HKEY key, const wchar_t *name, const std::wstring &data)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                   DWORD((data.size() + 1) * sizeof(wchar_t)));
}

} // namespace

// Folders count as existing too. Only the two not-found errors mean no; others, such as access
// denied, throw, so that an unreadable file isn't reported as missing.
bool PathExists(const std::wstring &path)
{
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return false;
    throw std::runtime_error("cannot test whether a file exists: Windows error " + std::to_string(error));
}

std::wstring ExecutablePath()
{
    std::wstring buffer(kPathBufferSize, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), kPathBufferSize);
    // A length equal to the buffer size means the path was cut short, so it is treated as a
    // failure rather than used.
    if (length == 0 || length >= kPathBufferSize)
        return {};
    buffer.resize(length);
    return buffer;
}

// Writes under the current user's key, which needs no administrator rights. The values are written
// again at each start, so after the executable is moved the next start registers its new path.
void RegisterUrlProtocol(const std::wstring &executablePath)
{
    HKEY scheme = nullptr;
    // The right to create subkeys is needed because the command key below is created through this
    // handle.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\velmoro", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &scheme, nullptr)
        != ERROR_SUCCESS) {
        AppendLogLine(L"Unable to register velmoro:// protocol");
        return;
    }
    SetStringValue(scheme, nullptr, L"URL:Velmoro game invitation");
    // Windows goes by the presence of this value to treat the key as a URL scheme.
    SetStringValue(scheme, L"URL Protocol", L"");
    HKEY command = nullptr;
    if (RegCreateKeyExW(scheme, L"shell\\open\\command", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &command, nullptr)
        == ERROR_SUCCESS) {
        SetStringValue(command, nullptr, UrlOpenCommand(executablePath));
        RegCloseKey(command);
    }
    RegCloseKey(scheme);
}

NativeArchitecture DetectNativeArchitecture()
{
    using IsWow64Process2Fn = BOOL(WINAPI *)(HANDLE, USHORT *, USHORT *);
    // The nativeMachine callback stays unset when the function isn't found, while
    // processorArchitecture is set either way.
    ArchitectureProbe probe;
    // Looked up at run time: the function is missing before Windows 10 1709.
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
        if (auto query = reinterpret_cast<IsWow64Process2Fn>(
                reinterpret_cast<void *>(GetProcAddress(kernel, "IsWow64Process2")))) {
            probe.nativeMachine = [query]() -> std::optional<std::uint16_t> {
                USHORT process = 0;
                USHORT native = 0;
                if (!query(GetCurrentProcess(), &process, &native))
                    return std::nullopt;
                return native;
            };
        }
    }
    probe.processorArchitecture = [] {
        SYSTEM_INFO info = {};
        GetNativeSystemInfo(&info);
        return std::uint16_t(info.wProcessorArchitecture);
    };
    // Passing the probe selects the overload that takes one, so this is not a call to itself.
    return velmoro::bootstrap::DetectNativeArchitecture(probe);
}

// Creates the folder but not the file, because the file's existence is the signal
// StartRunnerAndWait looks for. The process id and tick count keep the names of separate runs
// apart.
std::wstring MakeReadyFilePath()
{
    const std::wstring folder = ReadyFileFolder(LocalDataBase());
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return JoinPath(folder, ReadyFileName(GetCurrentProcessId(), GetTickCount64()));
}

std::vector<std::wstring> CollectForwardedArguments()
{
    int count = 0;
    // The array and its strings are one block, so they are copied into argv before the single
    // LocalFree. If splitting fails, the runner starts without forwarded arguments.
    LPWSTR *items = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!items)
        return {};
    std::vector<std::wstring> argv(items, items + count);
    LocalFree(items);
    return FilterForwardedArguments(argv);
}

} // namespace velmoro::bootstrap
