/*
 * Seals bytes with AES-256-GCM under a key kept in a file, and opens them again. Both directions
 * get the key from loadKey, which caches it in the object after the first successful read; only
 * protect lets it create a key, through createKeyFile, and the file is then read back. The sealed
 * form is magic, nonce, ciphertext and tag in that order, and unprotect slices by the same sizes.
 * A failure to seal throws, while a value that cannot be opened gives none.
 */
#include "platform/data_protection.h"

#include "platform/openssl_functions.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmoro::platform {

namespace {

constexpr int keySize = 32;
// Part of the sealed layout: 5 plain bytes seal to 4 + 12 + 5 + 16 = 37. Changing a size or magic
// leaves values sealed earlier unreadable.
constexpr int nonceSize = 12;
constexpr int tagSize = 16;
const QByteArray magic = QByteArrayLiteral("VLP1");

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Reads an existing key: a regular file of this user, exactly keySize bytes.
std::optional<QByteArray> readKeyFile(const QByteArray &path)
{
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    QByteArray key(keySize, '\0');
    // The checks run on the open descriptor, so they describe the very file that is read, even if
    // its name is replaced meanwhile. A short read counts as unusable too.
    const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()
                        && info.st_size == keySize && ::read(fd, key.data(), keySize) == keySize;
    // A usable key loses its group and other permission bits: 0644 & 077 is 044, so the mode
    // becomes 0600.
    if (usable && (info.st_mode & 077))
        ::fchmod(fd, 0600);
    ::close(fd);
    if (!usable) {
        openSsl().OPENSSL_cleanse(key.data(), size_t(key.size()));
        return std::nullopt;
    }
    return key;
}

// Writes a fresh random key beside the final name, then links it into place
// so a concurrent reader never sees a half-written key.
void createKeyFile(const QByteArray &path)
{
    QByteArray key(keySize, '\0');
    if (openSsl().RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), keySize) != 1)
        throw DataProtectionError("No random source for the protection key.");
    // The process id keeps two processes off each other's temporary file. One left behind under a
    // reused id is unlinked first, since O_EXCL would refuse it.
    const QByteArray temp = path + ".new." + QByteArray::number(qint64(::getpid()));
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DataProtectionError("Cannot create the protection key file.");
    // Synced before the link, so the final name is not given to bytes that may not have reached
    // the disk.
    const bool written = ::write(fd, key.constData(), keySize) == keySize && ::fsync(fd) == 0;
    ::close(fd);
    openSsl().OPENSSL_cleanse(key.data(), size_t(key.size()));
    if (!written) {
        ::unlink(temp.constData());
        throw DataProtectionError("Cannot write the protection key file.");
    }
    // Unlike rename, link does not overwrite. When another process stored its key first, EEXIST
    // counts as success and the caller reads that key instead of this one.
    const int linked = ::link(temp.constData(), path.constData());
    // Saved at once, because the unlink that follows may change errno.
    const int linkError = errno;
    ::unlink(temp.constData());
    if (linked != 0 && linkError != EEXIST)
        throw DataProtectionError("Cannot store the protection key file.");
}

class KeyFileDataProtection final : public DataProtection {
public:
    explicit KeyFileDataProtection(QString folder)
        : m_folder(std::move(folder))
    {}
    ~KeyFileDataProtection() override
    {
        if (m_key)
            openSsl().OPENSSL_cleanse(m_key->data(), size_t(m_key->size()));
    }

    QByteArray protect(const QByteArray &plain) const override
    {
        const OpenSslFunctions &ssl = openSsl();
        // May create the key. With true, loadKey throws rather than return none, so value() has
        // something to give.
        const QByteArray key = loadKey(true).value();
        // Fresh for each call: GCM loses its protection when a nonce repeats under one key.
        QByteArray nonce(nonceSize, '\0');
        if (ssl.RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), nonceSize) != 1)
            throw DataProtectionError("No random source for protection.");
        QByteArray sealed = magic + nonce;
        sealed.resize(magic.size() + nonceSize + plain.size() + tagSize);
        auto *out = reinterpret_cast<unsigned char *>(sealed.data()) + magic.size() + nonceSize;
        CipherContext ctx(ssl.EVP_CIPHER_CTX_new(), ssl.EVP_CIPHER_CTX_free);
        int length = 0;
        // The first update has no output buffer: it feeds magic in as authenticated data, and
        // unprotect must do the same or the tag will not match. The tag exists only after the
        // final step and goes behind the ciphertext, which in GCM is as long as the plain text.
        const bool ok =
            ctx && ssl.EVP_EncryptInit_ex(ctx.get(), ssl.EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) == 1
            && ssl.EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes(magic), int(magic.size())) == 1
            && ssl.EVP_EncryptUpdate(ctx.get(), out, &length, bytes(plain), int(plain.size())) == 1
            && ssl.EVP_EncryptFinal_ex(ctx.get(), out + length, &length) == 1
            && ssl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + plain.size()) == 1;
        if (!ok)
            throw DataProtectionError("Encryption failed.");
        return sealed;
    }

    std::optional<QByteArray> unprotect(const QByteArray &sealed) const override
    {
        const OpenSslFunctions &ssl = openSsl();
        // The minimum is 4 + 12 + 16 = 32 bytes, the sealed form of an empty text; the slices
        // below rely on it.
        if (!sealed.startsWith(magic) || sealed.size() < magic.size() + nonceSize + tagSize)
            return std::nullopt;
        std::optional<QByteArray> key;
        try {
            // Does not create a key: a new random one could not open this value.
            key = loadKey(false);
        } catch (const DataProtectionError &) {
            return std::nullopt;
        }
        if (!key)
            return std::nullopt;
        const QByteArray nonce = sealed.mid(magic.size(), nonceSize);
        const QByteArray cipher =
            sealed.mid(magic.size() + nonceSize, sealed.size() - magic.size() - nonceSize - tagSize);
        QByteArray tag = sealed.right(tagSize);
        QByteArray plain(cipher.size(), '\0');
        CipherContext ctx(ssl.EVP_CIPHER_CTX_new(), ssl.EVP_CIPHER_CTX_free);
        int length = 0;
        // The tag must be set before the final step, which compares it. Until that succeeds the
        // bytes in plain are unauthenticated, so on failure they are wiped and not returned.
        const bool ok =
            ctx && ssl.EVP_DecryptInit_ex(ctx.get(), ssl.EVP_aes_256_gcm(), nullptr, bytes(*key), bytes(nonce)) == 1
            && ssl.EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes(magic), int(magic.size())) == 1
            && ssl.EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &length, bytes(cipher),
                                     int(cipher.size()))
                   == 1
            && ssl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1
            && ssl.EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + length, &length)
                   == 1;
        if (!ok) {
            ssl.OPENSSL_cleanse(plain.data(), size_t(plain.size()));
            return std::nullopt;
        }
        return plain;
    }

private:
    static const unsigned char *bytes(const QByteArray &data)
    {
        return reinterpret_cast<const unsigned char *>(data.constData());
    }

    // A failed read leaves m_key empty, so a later call tries the file again.
    std::optional<QByteArray> loadKey(bool create) const
    {
        if (m_key)
            return m_key;
        const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("data-protection.key")));
        m_key = readKeyFile(path);
        if (m_key || !create)
            return m_key;
        if (!QDir().mkpath(m_folder))
            throw DataProtectionError("Cannot create the protection key folder.");
        ::chmod(QFile::encodeName(m_folder).constData(), 0700);
        // A damaged key protects nothing that could still be read: replace it.
        if (QFileInfo::exists(QString::fromLocal8Bit(path)) && !readKeyFile(path))
            ::unlink(path.constData());
        createKeyFile(path);
        // Read back rather than handed over by createKeyFile, because another process's key may
        // hold the name.
        m_key = readKeyFile(path);
        if (!m_key)
            throw DataProtectionError("The protection key file is unusable.");
        return m_key;
    }

    QString m_folder;
    // Mutable so that the const protect and unprotect can fill it. Once filled, later changes to
    // the file go unnoticed by this object.
    mutable std::optional<QByteArray> m_key;
};

} // namespace

QString defaultKeyFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored like an empty one; the key's place would otherwise depend on the
    // working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/velmoro");
}

std::unique_ptr<DataProtection> createKeyFileDataProtection(const QString &keyFolder)
{
    return std::make_unique<KeyFileDataProtection>(keyFolder);
}

std::unique_ptr<DataProtection> createUserDataProtection()
{
    return createKeyFileDataProtection(defaultKeyFolder());
}

} // namespace velmoro::platform
