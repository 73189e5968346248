#pragma once
// Streamed SHA-256, and the digest of a local file.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

namespace velmoro {

// Incremental SHA-256 over OpenSSL; digests as 64 lower-case hex characters.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void update(const char *data, qint64 length);
    QString hexDigest(); // finishes the hash; call once

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// True for 64 lower-case hexadecimal characters.
bool isSha256Hex(const QString &text);

// Hashes the regular file on the calling thread; empty when it cannot be read.
QString sha256OfFileBlocking(const QString &path);
// Only of a regular file of this size, when given; empty otherwise: the size
// check comes from the open file, not from a look at the path before. The
// buffer is the caller's, kept between files: zeroing a fresh one for each
// costs more than hashing a small file. Grown as needed.
QString sha256OfFileBlocking(const QString &path, std::optional<qint64> size, std::vector<char> &buffer);

// Hashes the file on a pool thread, so the UI thread keeps running.
QCoro::Task<QString> sha256OfFile(QString path);

} // namespace velmoro
