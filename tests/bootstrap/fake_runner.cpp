// Stand-in for the desktop runner, started by the bootstrap under wine.
// VELMORO_FAKE_RUNNER_MODE: "ready:<ms>" writes the readiness file after a
// delay, "exit:<code>" ends at once, "hang:<ms>" never answers and ends later.
// VELMORO_FAKE_RUNNER_RECORD names a file that gets the current folder and
// every argument, one per line, as UTF-8.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

std::wstring Environment(const wchar_t *name)
{
    wchar_t buffer[4096] = {};
    const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
    return length > 0 && length < 4096 ? std::wstring(buffer, length) : std::wstring();
}

std::string Utf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

void WriteFileText(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring ReadyFileFrom(int argc, wchar_t **argv)
{
    const std::wstring option = L"--bootstrap-ready-file=";
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument.compare(0, option.size(), option) == 0)
            return argument.substr(option.size());
    }
    return {};
}

} // namespace

int wmain()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring record = Environment(L"VELMORO_FAKE_RUNNER_RECORD");
    if (!record.empty()) {
        wchar_t folder[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, folder);
        std::string text = Utf8(folder) + "\n";
        for (int i = 1; i < argc; ++i)
            text += Utf8(argv[i]) + "\n";
        WriteFileText(record, text);
    }

    const std::wstring mode = Environment(L"VELMORO_FAKE_RUNNER_MODE");
    const std::size_t colon = mode.find(L':');
    const std::wstring kind = mode.substr(0, colon);
    const unsigned long value = colon == std::wstring::npos ? 0 : std::wcstoul(mode.c_str() + colon + 1, nullptr, 0);
    if (kind == L"ready") {
        Sleep(DWORD(value));
        // Written aside and renamed, so the file is whole and closed once it is seen.
        const std::wstring ready = ReadyFileFrom(argc, argv);
        WriteFileText(ready + L".part", "{}");
        MoveFileExW((ready + L".part").c_str(), ready.c_str(), MOVEFILE_REPLACE_EXISTING);
        Sleep(500);
        return 0;
    }
    if (kind == L"exit")
        return int(value);
    if (kind == L"hang")
        Sleep(DWORD(value));
    return 0;
}
