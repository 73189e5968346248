#pragma once
// Per-user protection of secrets at rest (the saved password and token).
// Windows: the current user's data protection (CryptProtectData). Linux:
// AES-256-GCM with a random key in an owner-only file in the user's config
// folder, outside the launcher's data root.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velmoro::platform {

class DataProtectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataProtection {
public:
    virtual ~DataProtection() = default;
    // Seals the bytes for the current user. Throws DataProtectionError when it
    // cannot; never hands the input back in clear.
    virtual QByteArray protect(const QByteArray &plain) const = 0;
    // The plain bytes, or none when the value is damaged or was sealed for
    // another user or key.
    virtual std::optional<QByteArray> unprotect(const QByteArray &sealed) const = 0;
};

// The operating system's protection for the current user.
std::unique_ptr<DataProtection> createUserDataProtection();

#ifndef Q_OS_WIN
// AES-256-GCM with the key in `keyFolder`/"data-protection.key" (folder 0700,
// file 0600), created with a random key on first use.
std::unique_ptr<DataProtection> createKeyFileDataProtection(const QString &keyFolder);
// $XDG_CONFIG_HOME/velmoro, else ~/.config/velmoro.
QString defaultKeyFolder();
#endif

} // namespace velmoro::platform
