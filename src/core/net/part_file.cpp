#include "core/net/part_file.h"

#include "core/net/download_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace velmoro {

namespace {

// Body bytes gathered before one write to disk.
constexpr qint64 kWriteChunk = 128 * 1024;

class DiskPartFile : public PartSink {
public:
    platform::FileResult create(const QString &path) override { return m_file.create(path); }
    platform::FileResult write(const char *data, qint64 size) override { return m_file.write(data, size); }
    platform::FileResult close() override { return m_file.close(); }

private:
    platform::NewFile m_file;
};

// A local failure names its cause; the player can act on a full disk or a
// folder they may not write to, so neither hides behind a generic text.
DownloadFileException localFailure(const platform::FileResult &result, const QString &path)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (result.fault) {
    case platform::FileFault::noSpace:
        return DownloadFileException(QStringLiteral("Not enough disk space to write %1.").arg(name));
    case platform::FileFault::noPermission:
        return DownloadFileException(QStringLiteral("No permission to write %1.").arg(name));
    default:
        return DownloadFileException(QStringLiteral("Cannot write %1: %2").arg(name, result.systemText));
    }
}

// A leftover at the working file's name goes: a file, a link (itself,
// never what it points to) or an empty folder. A folder holding anything is
// neither entered nor emptied: the player is told. Null when it is gone.
std::exception_ptr removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        if (QDir().rmdir(path))
            return {};
        return std::make_exception_ptr(DownloadFileException(
            QStringLiteral("Cannot write the download: %1 is a folder.").arg(QDir::toNativeSeparators(path))));
    }
    if (info.exists() || info.isSymLink())
        QFile::remove(path);
    return {};
}

// The note for a body that was sent encoded though no encoding was asked for.
QString encodingNote(const QByteArray &encoding)
{
    if (encoding.isEmpty() || encoding.compare("identity", Qt::CaseInsensitive) == 0)
        return {};
    return QStringLiteral(" The server sent it with Content-Encoding %1, which was not asked for.")
        .arg(QString::fromLatin1(encoding));
}

QString incompleteText(qint64 received, qint64 of)
{
    return QStringLiteral("Incomplete download: received %1 of %2 bytes.").arg(received).arg(of);
}

// One rename replaces an old target (or a link there, never what it points
// to) at once; QFile::rename refuses existing names and stats both.
void replaceTarget(const QString &part, const QString &target)
{
    const std::filesystem::path from = QFile(part).filesystemFileName();
    const std::filesystem::path to = QFile(target).filesystemFileName();
    std::error_code error;
    std::filesystem::rename(from, to, error);
    std::error_code probe;
    if (error && std::filesystem::symlink_status(to, probe).type() != std::filesystem::file_type::not_found) {
        // Some C libraries refuse to rename over an existing file: remove it (a link itself, never
        // what it points to) and try once more.
        std::error_code removed;
        std::filesystem::remove(to, removed);
        error.clear();
        std::filesystem::rename(from, to, error);
    }
    if (error)
        throw DownloadFileException(
            QStringLiteral("Cannot replace %1: %2")
                .arg(QDir::toNativeSeparators(target), QString::fromStdString(error.message())));
}

} // namespace

std::unique_ptr<PartSink> newPartFile()
{
    return std::make_unique<DiskPartFile>();
}

PartFile::PartFile(QString target, const ExpectedFile &expected, std::unique_ptr<PartSink> sink)
    : m_target(std::move(target))
    , m_path(m_target + QStringLiteral(".part"))
    , m_expected(expected)
    , m_sink(sink ? std::move(sink) : newPartFile())
{}

PartFile::~PartFile()
{
    if (!m_opened || m_renamed)
        return;
    if (!m_closed)
        m_sink->close();
    QFile::remove(m_path);
}

std::exception_ptr PartFile::open(QByteArray encoding, std::optional<qint64> declared)
{
    m_opened = true;
    m_encoding = std::move(encoding);
    m_declared = declared.value_or(0);
    // Whatever sits at the name (an old part, a planted link) is removed and
    // the file created afresh, so nothing elsewhere is ever truncated. The
    // name is usually free, so the removal waits for a refused creation.
    platform::FileResult created = m_sink->create(m_path);
    if (created.fault == platform::FileFault::exists) {
        if (std::exception_ptr folder = removeEntry(m_path))
            return folder;
        created = m_sink->create(m_path);
    }
    if (!created)
        return std::make_exception_ptr(localFailure(created, m_path));
    // A small file needs a small buffer: a full chunk per file costs an
    // allocation from the system for every one of thousands of files.
    m_writeChunk = m_expected.size ? std::clamp<qint64>(*m_expected.size + 1, 4096, kWriteChunk) : kWriteChunk;
    m_pending.reserve(size_t(m_writeChunk));
    return {};
}

std::exception_ptr PartFile::append(const char *data, qint64 size)
{
    m_received += size;
    if (m_expected.size && m_received > *m_expected.size)
        return std::make_exception_ptr(DownloadCheckException(
            QStringLiteral("Download is larger than expected: received more than %1 bytes.").arg(*m_expected.size)
                + encodingNote(m_encoding),
            DownloadCheckException::Check::size, std::max(m_received, m_declared)));
    m_hash.update(data, size);
    m_pending.insert(m_pending.end(), data, data + size);
    if (qsizetype(m_pending.size()) >= m_writeChunk)
        return flush();
    return {};
}

std::exception_ptr PartFile::flush()
{
    if (m_pending.empty())
        return {};
    const platform::FileResult written = m_sink->write(m_pending.data(), qint64(m_pending.size()));
    m_pending.clear();
    if (!written)
        return std::make_exception_ptr(localFailure(written, m_path));
    return {};
}

void PartFile::finish(std::optional<qint64> declared)
{
    if (const std::exception_ptr failed = flush())
        std::rethrow_exception(failed);
    m_closed = true;
    if (const platform::FileResult closed = m_sink->close(); !closed)
        throw localFailure(closed, m_path);
    if (declared && *declared != m_received)
        throw DownloadException(incompleteText(m_received, *declared), true);
    const auto name = [this] { return QFileInfo(m_target).fileName(); };
    if (m_expected.size && m_received != *m_expected.size) {
        // The server's whole body, but not the size the manifest gives.
        if (declared || !m_encoding.isEmpty())
            throw DownloadCheckException(QStringLiteral("%1 does not match the manifest: received %2 of %3 bytes.")
                                                 .arg(name())
                                                 .arg(m_received)
                                                 .arg(*m_expected.size)
                                             + encodingNote(m_encoding),
                                         DownloadCheckException::Check::size, m_received);
        throw DownloadCheckException(incompleteText(m_received, *m_expected.size), DownloadCheckException::Check::size,
                                     m_received);
    }
    const QString digest = m_hash.hexDigest();
    if (m_expected.sha256 && digest != *m_expected.sha256)
        throw DownloadCheckException(
            QStringLiteral("Checksum mismatch for %1: expected %2, received %3; the file does not match the manifest.")
                    .arg(name(), *m_expected.sha256, digest)
                + encodingNote(m_encoding),
            DownloadCheckException::Check::sha256, m_received);
    replaceTarget(m_path, m_target);
    m_renamed = true;
}

} // namespace velmoro
