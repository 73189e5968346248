#pragma once
// Fatal-error codes, their bilingual messages and the error box text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmoro::bootstrap {

inline constexpr std::wstring_view kCodePathUnresolved = L"VLMR-BOOT-001";
inline constexpr std::wstring_view kCodeArchitecture = L"VLMR-ARCH-001";
inline constexpr std::wstring_view kCodeMissingFiles = L"VLMR-FILE-001";
inline constexpr std::wstring_view kCodeProcessCreation = L"VLMR-PROCESS-001";
inline constexpr std::wstring_view kCodeRunnerExited = L"VLMR-START-001";
inline constexpr std::wstring_view kCodeStartTimeout = L"VLMR-START-002";
inline constexpr std::wstring_view kCodeInternalError = L"VLMR-BOOT-002";
inline constexpr std::wstring_view kCodeUnknownError = L"VLMR-BOOT-003";

inline constexpr std::wstring_view kBoxTitle = L"Velmoro Launcher";

#ifdef VELMORO_BOOTSTRAP_SUPPORT_ADDRESS
inline constexpr std::wstring_view kSupportPageAddress = VELMORO_BOOTSTRAP_SUPPORT_ADDRESS;
#else
inline constexpr std::wstring_view kSupportPageAddress = L"https://velmoro.net/support";
#endif
inline constexpr std::wstring_view kUiEngineName = L"Qt";

// Windows error codes and runner exit statuses with texts of their own.
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorBadExeFormat = 193;
inline constexpr std::uint32_t kStatusDllNotFound = 0xC0000135;
inline constexpr std::uint32_t kStatusInvalidImageFormat = 0xC000007B;
inline constexpr std::uint32_t kStatusDllInitFailed = 0xC0000142;
inline constexpr std::uint32_t kStatusAccessViolation = 0xC0000005;

std::wstring PathUnresolvedMessage();
std::wstring ArchitectureMessage();
std::wstring MissingFilesMessage(const std::vector<std::wstring> &missing);
std::wstring ProcessCreationMessage(std::uint32_t error, std::wstring_view description);
std::wstring RunnerExitStatusText(std::uint32_t exitCode);
std::wstring RunnerExitedMessage(std::uint32_t exitCode);
std::wstring StartTimeoutMessage();
// The description's bytes are taken one character each, as they come.
std::wstring InternalErrorMessage(std::string_view description);
std::wstring UnknownErrorMessage();

std::wstring FatalBoxText(std::wstring_view code, std::wstring_view message, std::wstring_view logPath);
std::wstring FatalLogText(std::wstring_view code, std::wstring_view message);

// Upper-case hexadecimal without leading zeros.
std::wstring HexUpper(std::uint32_t value);

// System error texts end with CR LF and blanks that the box does not want.
std::wstring TrimTrailingBlanks(std::wstring_view text);

} // namespace velmoro::bootstrap
