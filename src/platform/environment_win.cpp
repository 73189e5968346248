/*
 * Looks variables up with two Win32 calls, the first for the size and the second for the text.
 */
#include "platform/environment.h"

#include <windows.h>

#include <vector>

namespace velmoro {
namespace {

// GetEnvironmentVariableW already matches names without regard to case.
class WindowsEnvironment final : public Environment {
public:
    std::optional<QString> value(const QString &name) const override
    {
        const std::wstring key = name.toStdWString();
        // Cleared first so that an error left by an earlier call is not taken for this one's.
        SetLastError(ERROR_SUCCESS);
        DWORD size = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
        if (size == 0)
            return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<QString>(QString());
        std::vector<wchar_t> buffer(size);
        // The first size counts the terminating null, this one does not: "abc" gives 4, then 3.
        size = GetEnvironmentVariableW(key.c_str(), buffer.data(), DWORD(buffer.size()));
        return QString::fromWCharArray(buffer.data(), int(size));
    }
};

} // namespace

const Environment &systemEnvironment()
{
    static const WindowsEnvironment environment;
    return environment;
}

} // namespace velmoro
