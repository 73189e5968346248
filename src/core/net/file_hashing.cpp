/*
 * Feeds bytes piece by piece into an OpenSSL digest context and turns the result into lower-case
 * hex text. The file functions stream a regular file through one such hash as it is read. The
 * coroutine runs the blocking version on a pool thread. An empty string means the file could not
 * be read as asked; an empty file still gets its real digest.
 */
#include "core/net/file_hashing.h"

#include "platform/file_reading.h"
#include "platform/openssl_functions.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <optional>
#include <vector>

namespace velmoro {

// Owns the OpenSSL context, which is freed together with the hash.
struct Sha256::State {
    EVP_MD_CTX *context = platform::openSsl().EVP_MD_CTX_new();
    ~State() { platform::openSsl().EVP_MD_CTX_free(context); }
};

namespace {

// Fetched once: the built-in object makes OpenSSL look the digest up in its
// provider store, under a lock, for every file.
const EVP_MD *sha256Digest()
{
    // A function-local static is initialised once even when several threads hash at the same time.
    // The fetched digest is kept for the life of the process, so it is not freed here.
    static const EVP_MD *const digest = [] {
        const EVP_MD *fetched = platform::openSsl().EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
        return fetched ? fetched : platform::openSsl().EVP_sha256();
    }();
    return digest;
}

} // namespace

Sha256::Sha256()
    : m_state(std::make_unique<State>())
{
    platform::openSsl().EVP_DigestInit_ex(m_state->context, sha256Digest(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::update(const char *data, qint64 length)
{
    if (length > 0)
        platform::openSsl().EVP_DigestUpdate(m_state->context, data, static_cast<size_t>(length));
}

QString Sha256::hexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Final writes 32 bytes for SHA-256 and sets length to match, which gives 64 hex characters.
    platform::openSsl().EVP_DigestFinal_ex(m_state->context, digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

bool isSha256Hex(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString sha256OfFileBlocking(const QString &path, std::optional<qint64> size, std::vector<char> &buffer)
{
    // Made with the first piece: most files a first install checks are missing.
    std::optional<Sha256> hash;
    if (!platform::readRegularFile(path, size, buffer, [&hash](const char *data, qint64 length) {
            if (!hash)
                hash.emplace();
            hash->update(data, length);
        }))
        return {};
    if (!hash)
        hash.emplace(); // an empty file
    return hash->hexDigest();
}

QString sha256OfFileBlocking(const QString &path)
{
    std::vector<char> buffer;
    return sha256OfFileBlocking(path, std::nullopt, buffer);
}

QCoro::Task<QString> sha256OfFile(QString path)
{
    // The path is captured by value because the lambda runs on another thread.
    auto hashing = QtConcurrent::run([path] { return sha256OfFileBlocking(path); });
    co_return co_await hashing;
}

} // namespace velmoro
