#pragma once
// The working file of one download attempt: "<target>.part", created afresh
// (never through a link), its bytes counted and hashed as they are written,
// and renamed to the target only once its size and SHA-256 pass.

#include "core/net/file_hashing.h"
#include "platform/new_file.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmoro {

// What the finished file must be; checked while it streams in.
struct ExpectedFile {
    std::optional<qint64> size;
    std::optional<QString> sha256; // lower-case hex
};

// Where an attempt's bytes go. The default is a new file on disk, created
// exclusively and never through a link; tests hand in one that fails.
class PartSink {
public:
    virtual ~PartSink() = default;
    virtual platform::FileResult create(const QString &path) = 0;
    virtual platform::FileResult write(const char *data, qint64 size) = 0;
    virtual platform::FileResult close() = 0;
};
using PartSinkFactory = std::function<std::unique_ptr<PartSink>()>;
std::unique_ptr<PartSink> newPartFile();

class PartFile {
public:
    PartFile(QString target, const ExpectedFile &expected, std::unique_ptr<PartSink> sink);
    // A working file that was not renamed is removed.
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    const QString &path() const { return m_path; }
    bool isOpen() const { return m_opened; }
    qint64 received() const { return m_received; }

    // Creates the working file. `encoding`: the answer's Content-Encoding,
    // named in the texts of a body that is not the file; `declared`: its
    // length, reported for a body past the expected size. Null on success.
    std::exception_ptr open(QByteArray encoding, std::optional<qint64> declared);
    // Counts, hashes and gathers the bytes; fails for bytes past the
    // expected size or a write that fails. Null on success.
    std::exception_ptr append(const char *data, qint64 size);
    // The body has ended: the rest written, the file closed, its length
    // checked against `declared` (when given) and the expected file, then
    // renamed to the target. Throws the failure.
    void finish(std::optional<qint64> declared);

private:
    std::exception_ptr flush();

    QString m_target;
    QString m_path;
    const ExpectedFile &m_expected;
    std::unique_ptr<PartSink> m_sink;
    Sha256 m_hash;
    std::vector<char> m_pending; // bytes not yet written
    qsizetype m_writeChunk = 0;
    qint64 m_received = 0;
    QByteArray m_encoding;
    qint64 m_declared = 0;
    bool m_opened = false;
    bool m_closed = false;
    bool m_renamed = false;
};

} // namespace velmoro
