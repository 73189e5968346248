#pragma once
// Test stand-in for the per-user data protection: a reversible, recognisable
// transform with a key byte, and a switch that makes protection fail.

#include "platform/data_protection.h"

namespace velmoro::platform {

class FakeDataProtection : public DataProtection {
public:
    explicit FakeDataProtection(char key = 'k')
        : m_key(key)
    {}

    bool failProtect = false;

    QByteArray protect(const QByteArray &plain) const override
    {
        if (failProtect)
            throw DataProtectionError("protection unavailable");
        QByteArray sealed = "FAKE" + QByteArray(1, m_key);
        for (char c : plain)
            sealed += char(c ^ m_key);
        return sealed;
    }

    std::optional<QByteArray> unprotect(const QByteArray &sealed) const override
    {
        if (!sealed.startsWith(QByteArray("FAKE" + QByteArray(1, m_key))))
            return std::nullopt;
        QByteArray plain;
        for (char c : sealed.mid(5))
            plain += char(c ^ m_key);
        return plain;
    }

private:
    char m_key;
};

} // namespace velmoro::platform
