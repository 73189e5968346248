#pragma once
// Keeps the player's sign-in data between runs in "auth_session.json" in the
// data root. The password and the access token are sealed with the user's
// data protection; a protector that cannot seal makes the save fail rather
// than write a secret in clear. Files are replaced atomically: a stop at
// any moment leaves the old or the new session, never none.

#include "core/backend/saved_credentials.h"
#include "core/utils/velmoro_error.h"
#include "platform/data_protection.h"
#include "platform/environment.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velmoro {

class CredentialStoreError : public VelmoroError {
public:
    using VelmoroError::VelmoroError;
};

struct SaveCredentialsArgs {
    QString login;
    QString password;
    std::optional<QString> userId;
    std::optional<QString> accessToken;
    std::optional<QString> displayName;
    std::optional<QString> email;
};

// The file steps of a session write, one call each, so that tests can stop
// between them and look at what a crash there would leave on disk.
class SessionFileSteps {
public:
    virtual ~SessionFileSteps() = default;
    // Writes the whole file with owner-only access and flushes it to disk;
    // on failure removes it and throws CredentialStoreError.
    virtual void writeDurably(const QString &path, const QByteArray &bytes) const;
    // Puts `from` in the place of `to` in one step, replacing an existing
    // `to`; throws CredentialStoreError.
    virtual void replace(const QString &from, const QString &to) const;

    static const SessionFileSteps &onDisk();
};

class CredentialStore {
public:
    static constexpr const char *sessionFileName = "auth_session.json";
    // Marks a sealed secret in the file; any other text is a plain value.
    static constexpr const char *protectedPrefix = "protected:v1:";

    // `dataRoot` is the default data root; the protector, environment and
    // file steps must outlive the store.
    CredentialStore(QString dataRoot, const platform::DataProtection &protection,
                    const Environment &environment = systemEnvironment(),
                    const SessionFileSteps &files = SessionFileSteps::onDisk());

    QCoro::Task<std::optional<SavedCredentials>> read() const;
    // Throws CredentialStoreError when the file cannot be written.
    QCoro::Task<void> save(SaveCredentialsArgs args) const;
    QCoro::Task<void> clearSession() const;
    QCoro::Task<void> clear() const;

    QString _sessionFile() const;
    QString _legacyBaseDirectory() const;
    QString _legacyCredentialsFile() const;

private:
    std::optional<SavedCredentials> _readSessionFile() const;
    void _writeSessionFile(const SavedCredentials &credentials) const;
    void _deleteSessionFile() const;
    void _deleteLegacyCredentialsFile() const;
    QString sealed(const QString &secret) const;
    std::optional<QString> unsealed(const QString &stored) const;

    QString m_dataRoot;
    const platform::DataProtection &m_protection;
    const Environment &m_environment;
    const SessionFileSteps &m_files;
};

} // namespace velmoro
