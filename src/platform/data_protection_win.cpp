/*
 * Seals bytes with Windows DPAPI under the current user's key and opens them again. Both
 * directions lend the caller's memory to the system as input and copy the result out of a
 * system-allocated blob before freeing it. A failed seal throws, while a failed open gives an
 * empty optional.
 */
#include "platform/data_protection.h"

#include <dpapi.h>
#include <windows.h>

namespace velmoro::platform {

namespace {

class UserDataProtection final : public DataProtection {
public:
    QByteArray protect(const QByteArray &plain) const override
    {
        // The cast only satisfies DATA_BLOB's non-const pointer; the call reads the input and does
        // not change it.
        DATA_BLOB input{DWORD(plain.size()), reinterpret_cast<BYTE *>(const_cast<char *>(plain.constData()))};
        DATA_BLOB output{};
        if (!CryptProtectData(&input, L"Velmoro Launcher", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &output))
            throw DataProtectionError("The user's data protection is not available.");
        QByteArray sealed(reinterpret_cast<const char *>(output.pbData), int(output.cbData));
        LocalFree(output.pbData);
        return sealed;
    }

    std::optional<QByteArray> unprotect(const QByteArray &sealed) const override
    {
        DATA_BLOB input{DWORD(sealed.size()), reinterpret_cast<BYTE *>(const_cast<char *>(sealed.constData()))};
        DATA_BLOB output{};
        if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
            return std::nullopt;
        QByteArray plain(reinterpret_cast<const char *>(output.pbData), int(output.cbData));
        // LocalFree leaves the bytes in place, so the decrypted copy is wiped first.
        SecureZeroMemory(output.pbData, output.cbData);
        LocalFree(output.pbData);
        return plain;
    }
};

} // namespace

std::unique_ptr<DataProtection> createUserDataProtection()
{
    return std::make_unique<UserDataProtection>();
}

} // namespace velmoro::platform
