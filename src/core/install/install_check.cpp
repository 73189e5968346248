/*
 * Compares local files with the manifest by size and SHA-256. localEntries checks the manifest
 * entries and pairs them with local paths; the other two functions hash those entries through
 * matchAll and pick out the ones that do not match. matchAll gives one result per entry in the
 * order of the entries, and both callers rely on that when they look up a result by index.
 */
#include "core/install/install_check.h"

#include "core/install/runtime_manifest_exception.h"
#include "core/net/file_hashing.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <deque>
#include <vector>

namespace velmoro {

namespace {

// Files are checked in batches on pool threads, a few batches at a time: one
// job and one frame per file would cost more than hashing a small file, and
// holding one per entry at once makes memory grow with the manifest.
constexpr qsizetype kBatchFiles = 256;
constexpr qint64 kBatchBytes = 32 * 1024 * 1024;

std::vector<bool> matchBatch(const QList<MissingFile> &entries, qsizetype first, qsizetype last)
{
    std::vector<bool> results;
    results.reserve(size_t(last - first));
    std::vector<char> buffer; // shared by the batch
    for (qsizetype i = first; i < last; ++i) {
        const MissingFile &entry = entries.at(i);
        // A wrong-sized file is never read.
        const QString digest = sha256OfFileBlocking(entry.localPath, entry.file.size, buffer);
        // An empty digest stands for a file that gave no usable hash, and it counts as a mismatch.
        results.push_back(!digest.isEmpty() && digest == entry.file.sha256);
    }
    return results;
}

QCoro::Task<std::vector<bool>> matchAll(const QList<MissingFile> &entries)
{
    // Two jobs at least, so that one can run while the result of another is awaited.
    const int parallel = std::max(2, QThread::idealThreadCount());
    std::vector<bool> results;
    results.reserve(size_t(entries.size()));
    std::deque<QFuture<std::vector<bool>>> running;
    qsizetype next = 0;
    while (next < entries.size() || !running.empty()) {
        while (next < entries.size() && int(running.size()) < parallel) {
            const qsizetype first = next;
            qint64 bytes = 0;
            // The byte sum is tested before a file is added, so each batch takes at least one file
            // and the loop moves on. A 100 MiB file at the start forms a batch alone, and 300
            // files of 1 KiB give batches of 256 and 44. Negative sizes count as 0.
            while (next < entries.size() && next - first < kBatchFiles && bytes < kBatchBytes)
                bytes += std::max<qint64>(entries.at(next++).file.size, 0);
            // The job gets its own copy of the list, which is cheap because QList shares its data.
            running.push_back(QtConcurrent::run(matchBatch, entries, first, next));
        }
        // Awaiting the oldest batch first keeps the results in entry order even when a later batch
        // finishes sooner.
        QFuture<std::vector<bool>> oldest = running.front();
        running.pop_front();
        const std::vector<bool> batch = co_await oldest;
        results.insert(results.end(), batch.begin(), batch.end());
    }
    co_return results;
}

} // namespace

QList<MissingFile> localEntries(const QString &folder, const QList<RuntimeManifestFile> &files)
{
    QList<MissingFile> entries;
    entries.reserve(files.size());
    const QString root = confinedRoot(folder);
    for (const RuntimeManifestFile &file : files) {
        const QString local = confinedLocalPathIn(root, file.path);
        // Hash and size are checked for the whole list before the caller gets any entry to read or
        // download.
        if (!isSha256Hex(file.sha256))
            throw RuntimeManifestException(QStringLiteral("Manifest entry has no valid SHA-256: ") + file.path, false);
        if (file.size < 0)
            throw RuntimeManifestException(QStringLiteral("Manifest entry has an invalid size: ") + file.path, false);
        entries.append({local, file, folder});
    }
    return entries;
}

// The list is taken by value so that it lives in this coroutine while matchAll, which holds just a
// reference, is suspended.
QCoro::Task<QList<MissingFile>> missingEntries(QList<MissingFile> entries)
{
    const std::vector<bool> matches = co_await matchAll(entries);
    const auto missingCount = qsizetype(std::count(matches.begin(), matches.end(), false));
    // An empty list ends here too, as 0 equals 0.
    if (missingCount == entries.size())
        co_return entries; // a first install: shared, not copied
    QList<MissingFile> missing;
    missing.reserve(missingCount);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!matches[size_t(i)])
            missing.append(entries.at(i));
    }
    co_return missing;
}

QCoro::Task<std::optional<MissingFile>> firstUnverified(QList<MissingFile> entries)
{
    const std::vector<bool> matches = co_await matchAll(entries);
    // Gives the first mismatch in list order, after all files have been hashed.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!matches[size_t(i)])
            co_return entries.at(i);
    }
    co_return std::nullopt;
}

} // namespace velmoro
