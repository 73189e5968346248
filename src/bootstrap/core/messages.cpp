/*
 * Builds the texts shown and logged when a start fails. A function for the particular cause makes
 * the message, and ShowFatalError then passes it with its code to FatalLogText for the log line
 * and to FatalBoxText for the box. The functions share no state and return new strings, so they
 * can be called in any order.
 */
#include "bootstrap/core/messages.h"

namespace velmoro::bootstrap {

std::wstring PathUnresolvedMessage()
{
    return L"Не удалось определить путь к Velmoro Launcher.\nUnable to resolve the Velmoro Launcher path.";
}

std::wstring ArchitectureMessage()
{
    return L"Velmoro требует 64-битную Windows 10 или Windows 11.\nVelmoro requires 64-bit Windows 10 or Windows 11.";
}

// Lists the entries in the order given, one per line. An empty list would still give the text
// about damage, so the caller tests for that first, as RunBootstrap does.
std::wstring MissingFilesMessage(const std::vector<std::wstring> &missing)
{
    std::wstring message = L"Установка Velmoro повреждена. Отсутствуют файлы:\n"
                           L"Velmoro installation is damaged. Missing files:\n";
    for (const auto &entry : missing)
        message += L"  - " + entry + L"\n";
    message += L"\nПовторно запустите скачанный VelmoroLauncher.exe.";
    return message;
}

// The description goes in as it comes and may be empty when Windows has no text for the code. Two
// error codes add a hint about the likely cause; for other codes the message ends with the
// description.
std::wstring ProcessCreationMessage(std::uint32_t error, std::wstring_view description)
{
    std::wstring message = L"Не удалось запустить Velmoro Launcher.\nUnable to start Velmoro Launcher.\n\nWindows: ";
    message.append(description);
    if (error == kErrorBadExeFormat)
        message += L"\n\nПроверьте архитектуру EXE и DLL.";
    else if (error == kErrorAccessDenied)
        message += L"\n\nЗапуск заблокирован Windows Defender, антивирусом или политикой безопасности.";
    return message;
}

// Statuses without a text of their own, 0 included, take the default: a runner that ends before
// its readiness file appears counts as failed even if it reports success.
std::wstring RunnerExitStatusText(std::uint32_t exitCode)
{
    switch (exitCode) {
    case kStatusDllNotFound:
        return L"Windows не смог загрузить необходимую DLL. Пакет VC++ или файлы лаунчера повреждены.";
    case kStatusInvalidImageFormat:
        return L"Обнаружено смешивание 32- и 64-битных DLL.";
    case kStatusDllInitFailed:
        return L"Одна из нативных DLL не смогла инициализироваться.";
    case kStatusAccessViolation:
        return L"Произошла ошибка доступа к памяти в нативном модуле.";
    default:
        return L"Процесс лаунчера завершился до отображения интерфейса.";
    }
}

std::wstring RunnerExitedMessage(std::uint32_t exitCode)
{
    return RunnerExitStatusText(exitCode) + L"\nExit code: 0x" + HexUpper(exitCode)
           + L"\n\nПроверьте также журнал launcher-startup.log.";
}

std::wstring StartTimeoutMessage()
{
    std::wstring message = L"Лаунчер запущен, но не подтвердил первый кадр за 25 секунд. Возможна ошибка ";
    message.append(kUiEngineName);
    message += L", видеодрайвера или нативного плагина.\n"
               L"The launcher did not confirm its first frame within 25 seconds.\n\n";
    message.append(kSupportPageAddress);
    return message;
}

std::wstring InternalErrorMessage(std::string_view description)
{
    std::wstring message = L"Внутренняя ошибка загрузчика Velmoro.\nInternal Velmoro bootstrap error.\n\n";
    // Going through unsigned char keeps bytes from 0x80 up in the range 0x80 to 0xFF. Where char
    // is signed, a direct cast would turn E9 into FFE9 instead of 00E9.
    for (const char byte : description)
        message.push_back(wchar_t(static_cast<unsigned char>(byte)));
    return message;
}

std::wstring UnknownErrorMessage()
{
    return L"Неизвестная ошибка загрузчика Velmoro.\nUnknown Velmoro bootstrap error.";
}

// The text ends in a question because ShowFatalError shows it with Yes and No buttons, where Yes
// opens the log. The log path is empty when no log could be set up.
std::wstring FatalBoxText(std::wstring_view code, std::wstring_view message, std::wstring_view logPath)
{
    std::wstring text(message);
    text += L"\n\nError code / Код ошибки: ";
    text.append(code);
    text += L"\nDiagnostic log / Журнал:\n";
    text.append(logPath);
    text += L"\n\nOpen the log file / Открыть журнал?";
    return text;
}

std::wstring FatalLogText(std::wstring_view code, std::wstring_view message)
{
    std::wstring text(code);
    text += L": ";
    text.append(message);
    return text;
}

// Takes the lowest four bits each round and puts their digit in front, so 0x1F yields F and then
// 1F. The test comes after the body so that 0 gives one digit, not an empty text.
std::wstring HexUpper(std::uint32_t value)
{
    static constexpr wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring hex;
    do {
        hex.insert(hex.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return hex;
}

// Cuts only at the end, so line breaks inside the text stay. A text made up of these characters
// alone becomes empty.
std::wstring TrimTrailingBlanks(std::wstring_view text)
{
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    return std::wstring(text);
}

} // namespace velmoro::bootstrap
