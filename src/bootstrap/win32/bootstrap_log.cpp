/*
 * Keeps the run's log file and reports fatal failures to the player. InitBootstrapLog has to come
 * first: it sets g_logPath, which the writing functions share, and starts the file afresh. While
 * that path is empty, log lines are dropped silently. Each record opens and closes the file on its
 * own, and a failed write is not reported, so logging trouble does not stop the start.
 */
#include "bootstrap/win32/bootstrap_log.h"

#include "bootstrap/core/log_format.h"
#include "bootstrap/core/messages.h"
#include "bootstrap/core/paths.h"

#include <shellapi.h>

namespace velmoro::bootstrap {

std::wstring g_logPath;

namespace {

// Shared for reading and writing so the player can watch the log while we run.
void WriteLogBytes(DWORD disposition, DWORD access, const std::string &bytes)
{
    if (g_logPath.empty())
        return;
    HANDLE file = CreateFileW(g_logPath.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    if (!bytes.empty()) {
        DWORD written = 0;
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        // Asks Windows to put the record on disk now, so that it does not wait in the cache.
        FlushFileBuffers(file);
    }
    CloseHandle(file);
}

} // namespace

std::wstring GetKnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR raw = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &raw)) && raw)
        path = raw;
    // The buffer has to be released whether or not the call succeeded; a null pointer is allowed
    // here.
    CoTaskMemFree(raw);
    return path;
}

std::wstring LocalDataBase()
{
    std::wstring base = GetKnownFolder(FOLDERID_LocalAppData);
    if (!base.empty())
        return base;
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    // On success the length leaves out the terminating null. A larger value is the size the buffer
    // would have needed, so its content can't be used.
    if (length == 0 || length > MAX_PATH)
        return {};
    return std::wstring(buffer, length);
}

void InitBootstrapLog()
{
    const std::wstring base = LocalDataBase();
    if (base.empty())
        return;
    const std::wstring folder = LogFolder(base);
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // Has to be set before the first write, since WriteLogBytes returns at once while the path is
    // empty.
    g_logPath = JoinPath(folder, kLogFileName);
    WriteLogBytes(CREATE_ALWAYS, GENERIC_WRITE, EncodeLogRecord(FormatLocalTimestamp(), kLogStartText));
}

void AppendLogLine(std::wstring_view text)
{
    if (g_logPath.empty())
        return;
    const std::string bytes = EncodeLogRecord(FormatLocalTimestamp(), text);
    if (bytes.empty())
        return;
    // With append access alone, Windows puts each write at the end of the file. OPEN_ALWAYS
    // creates the file again if it was deleted during the run.
    WriteLogBytes(OPEN_ALWAYS, FILE_APPEND_DATA, bytes);
}

std::wstring FormatLocalTimestamp()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return FormatTimestamp({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds});
}

std::wstring DescribeWin32Error(DWORD code)
{
    PWSTR raw = nullptr;
    // With ALLOCATE_BUFFER the function stores a pointer to its own buffer in raw, hence the cast
    // below and the LocalFree. IGNORE_INSERTS leaves marks such as %1 in the text, as no arguments
    // are supplied for them.
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD length = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                        reinterpret_cast<PWSTR>(&raw), 0, nullptr);
    std::wstring text;
    if (length > 0 && raw)
        text = TrimTrailingBlanks(std::wstring_view(raw, length));
    LocalFree(raw);
    return text;
}

int ShowFatalError(std::wstring_view code, std::wstring_view message)
{
    // Logged before the box opens, because MessageBoxW blocks until the player answers and the
    // record should exist by then.
    AppendLogLine(FatalLogText(code, message));
    const std::wstring text = FatalBoxText(code, message, g_logPath);
    const std::wstring title(kBoxTitle);
    const int answer = MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_YESNO | MB_ICONERROR | MB_TOPMOST);
    if (answer == IDYES && !g_logPath.empty())
        ShellExecuteW(nullptr, L"open", g_logPath.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return 1;
}

} // namespace velmoro::bootstrap
