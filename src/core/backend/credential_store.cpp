/*
 * Persists one account as a JSON object on disk and rebuilds SavedCredentials from it. A save
 * seals the password and access token, writes the text to a .tmp file beside the session file,
 * syncs it and renames it over the old one. A read goes the other way and treats what it can't
 * parse or unseal as absent, while failed writes leave as CredentialStoreError. Nothing is cached,
 * so the file is the only state shared between calls. clearSession is a read followed by a
 * rewrite, with deletion when there is nothing to rewrite.
 */
#include "core/backend/credential_store.h"

#include "core/utils/bounded_read.h"
#include "core/utils/json_parse.h"
#include "core/utils/lenient_json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <filesystem>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmoro {

using Json = nlohmann::ordered_json;

namespace {

constexpr qint64 maxSessionFileBytes = 1024 * 1024;

// Trims and folds blank text into absence, so callers need one test for both: "  demo " gives
// "demo", three spaces give nullopt.
std::optional<QString> emptyToNull(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> firstNotEmpty(const Json &object, const char *key)
{
    return emptyToNull(lenient::textForm(lenient::present(object, key)));
}

// flush() only hands Qt's buffer to the system; this asks the system to push the data to the
// device. It needs the open handle, so it must run before close().
void syncToDisk(QFile &file)
{
#ifdef Q_OS_WIN
    _commit(file.handle());
#else
    ::fsync(file.handle());
#endif
}

void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    // A rename changes the directory, so on POSIX systems the folder needs its own fsync for the
    // new name to survive a power cut.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

void removeQuietly(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// A crash between writing and renaming leaves the temporary file, with a
// sealed session in it, until some later save. Only an old one goes: another
// launcher process may be writing it right now.
void removeStaleSessionTemporary(const QString &path)
{
    const QFileInfo entry(path);
    if (!entry.exists() && !entry.isSymLink())
        return;
    if (entry.lastModified() < QDateTime::currentDateTimeUtc().addSecs(-60))
        QFile::remove(path);
}

} // namespace

void SessionFileSteps::writeDurably(const QString &path, const QByteArray &bytes) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw CredentialStoreError(QStringLiteral("Cannot write the saved session: ") + file.errorString());
    // Access is narrowed while the file is still empty, before the secrets go in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write counts as a failure too, and flushing here brings a full disk to light while
    // the result can still be checked.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (written)
        syncToDisk(file);
    file.close();
    if (!written) {
        QFile::remove(path);
        throw CredentialStoreError("Cannot write the saved session: the disk refused the data.");
    }
}

void SessionFileSteps::replace(const QString &from, const QString &to) const
{
    // std::filesystem::rename replaces an existing target, which QFile::rename refuses to do. The
    // error_code form lets a failure leave as CredentialStoreError instead of filesystem_error.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    if (error)
        throw CredentialStoreError(QStringLiteral("Cannot replace the saved session: ")
                                   + QString::fromStdString(error.message()));
    syncFolder(QFileInfo(to).absolutePath());
}

const SessionFileSteps &SessionFileSteps::onDisk()
{
    static const SessionFileSteps steps;
    return steps;
}

CredentialStore::CredentialStore(QString dataRoot, const platform::DataProtection &protection,
                                 const Environment &environment, const SessionFileSteps &files)
    : m_dataRoot(std::move(dataRoot))
    , m_protection(protection)
    , m_environment(environment)
    , m_files(files)
{
    removeStaleSessionTemporary(_sessionFile() + QStringLiteral(".tmp"));
}

QString CredentialStore::_sessionFile() const
{
    return QDir(m_dataRoot).filePath(QString::fromLatin1(sessionFileName));
}

QString CredentialStore::_legacyBaseDirectory() const
{
    // The first non-empty variable wins, in this order; the temp folder is the last resort and
    // gets a different, lower-case name.
    for (const char *name : {"APPDATA", "HOME", "USERPROFILE"}) {
        // An empty value would make the path relative to the working folder.
        const auto value = m_environment.value(QString::fromLatin1(name));
        if (value && !value->isEmpty())
            return QDir(*value).filePath(QStringLiteral("Velmoro Launcher"));
    }
    return QDir(QDir::tempPath()).filePath(QStringLiteral("velmoro-launcher"));
}

QString CredentialStore::_legacyCredentialsFile() const
{
    return QDir(_legacyBaseDirectory()).filePath(QStringLiteral("credentials.json"));
}

void CredentialStore::_deleteLegacyCredentialsFile() const
{
    removeQuietly(_legacyCredentialsFile());
}

// The temporary goes too: an interrupted save may have left a complete sealed session in it.
void CredentialStore::_deleteSessionFile() const
{
    removeQuietly(_sessionFile());
    removeQuietly(_sessionFile() + QStringLiteral(".tmp"));
}

// Base64 makes the protected bytes fit a JSON string, and the prefix is what unsealed() later
// recognises them by.
QString CredentialStore::sealed(const QString &secret) const
{
    try {
        return QString::fromLatin1(protectedPrefix)
               + QString::fromLatin1(m_protection.protect(secret.toUtf8()).toBase64());
    } catch (const platform::DataProtectionError &e) {
        throw CredentialStoreError(QStringLiteral("Cannot protect the saved session: ") + QString::fromUtf8(e.what()));
    }
}

// Undoes sealed(). Text without the prefix is returned as it stands; with it, broken base64 or a
// refusal by the protector gives nullopt, never the sealed text.
std::optional<QString> CredentialStore::unsealed(const QString &stored) const
{
    const QString prefix = QString::fromLatin1(protectedPrefix);
    if (!stored.startsWith(prefix))
        return stored;
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.mid(prefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const auto plain = m_protection.unprotect(*decoded);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

// Fields are read one by one, so a token that no longer unseals is lost without taking the login
// or password with it.
std::optional<SavedCredentials> CredentialStore::_readSessionFile() const
{
    QFile file(_sessionFile());
    if (!file.exists() || file.size() > maxSessionFileBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file may have grown since the size check, so the read is bounded as well.
    const QByteArray bytes = readAtMost(file, maxSessionFileBytes);
    const Json object = json_parse::parse(bytes, maxSessionFileBytes).value;
    if (!object.is_object())
        return std::nullopt;
    const auto secret = [&](const char *key) -> std::optional<QString> {
        const auto text = lenient::textForm(lenient::present(object, key));
        return text ? unsealed(*text) : std::nullopt;
    };
    SavedCredentials::Fields fields;
    fields.login = firstNotEmpty(object, "login").value_or(QString());
    // The password comes back exactly as it was saved; only empty is absent.
    fields.password = secret("password").value_or(QString());
    fields.userId = firstNotEmpty(object, "userId");
    // Unlike the password, the token is trimmed, and a blank one counts as absent.
    fields.accessToken = emptyToNull(secret("accessToken"));
    fields.displayName = firstNotEmpty(object, "displayName");
    fields.email = firstNotEmpty(object, "email");
    SavedCredentials credentials(std::move(fields));
    if (!credentials.isValid() && !credentials.hasSession())
        return std::nullopt;
    return credentials;
}

// Seals everything before touching the session file, so a failing protector leaves the old session
// as it was.
void CredentialStore::_writeSessionFile(const SavedCredentials &credentials) const
{
    if (!QDir().mkpath(m_dataRoot))
        throw CredentialStoreError("Cannot create the data folder for the saved session.");
    Json object = Json::object();
    object["schemaVersion"] = 1;
    object["login"] = credentials.login().trimmed().toStdString();
    // An empty password holds no secret; anything else is sealed or not written.
    object["password"] =
        credentials.password().isEmpty() ? std::string() : sealed(credentials.password()).toStdString();
    // Leaves the key out when the value is blank. The password can't go through here, since
    // trimming would change it.
    const auto optional = [&](const char *key, const std::optional<QString> &value, bool secret) {
        if (const auto text = emptyToNull(value))
            object[key] = (secret ? sealed(*text) : *text).toStdString();
    };
    optional("userId", credentials.userId(), false);
    optional("accessToken", credentials.accessToken(), true);
    optional("displayName", credentials.displayName(), false);
    optional("email", credentials.email(), false);
    object["updatedAt"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    const std::string text = object.dump(2) + "\n";
    // The old file stays until the complete new one takes its place in one
    // rename: deleting it first would leave a moment with no session at all.
    const QString temp = _sessionFile() + QStringLiteral(".tmp");
    m_files.writeDurably(temp, QByteArray(text.data(), qsizetype(text.size())));
    m_files.replace(temp, _sessionFile());
}

QCoro::Task<std::optional<SavedCredentials>> CredentialStore::read() const
{
    // The old file is removed unread; nothing from it is carried over.
    _deleteLegacyCredentialsFile();
    co_return _readSessionFile();
}

QCoro::Task<void> CredentialStore::save(SaveCredentialsArgs args) const
{
    const QString login = args.login.trimmed();
    // A blank login makes the save a silent no-op; an existing session file stays untouched.
    if (login.isEmpty())
        co_return;
    _writeSessionFile(
        SavedCredentials({login, args.password, args.userId, args.accessToken, args.displayName, args.email}));
}

QCoro::Task<void> CredentialStore::clearSession() const
{
    const auto current = co_await read();
    if (!current) {
        // An unreadable session can't be rewritten, so its file is deleted rather than left with
        // secrets in it.
        _deleteSessionFile();
        co_return;
    }
    _writeSessionFile(current->withoutSession());
}

QCoro::Task<void> CredentialStore::clear() const
{
    _deleteSessionFile();
    co_return;
}

} // namespace velmoro
