#include "core/install/install_check.h"

#include "core/install/runtime_manifest_exception.h"
#include "core/net/file_hashing.h"

#include <vector>

namespace velmoro {

namespace {

QCoro::Task<std::vector<bool>> matchAll(const QList<MissingFile> &entries)
{
    std::vector<QCoro::Task<bool>> checks;
    checks.reserve(size_t(entries.size()));
    for (const MissingFile &entry : entries)
        checks.push_back(fileMatches(entry.localPath, entry.file.size, entry.file.sha256));
    std::vector<bool> results;
    results.reserve(checks.size());
    for (auto &check : checks)
        results.push_back(co_await check);
    co_return results;
}

} // namespace

QList<MissingFile> localEntries(const QString &folder, const QList<RuntimeManifestFile> &files)
{
    QList<MissingFile> entries;
    entries.reserve(files.size());
    for (const RuntimeManifestFile &file : files) {
        const QString local = confinedLocalPath(folder, file.path);
        if (!isSha256Hex(file.sha256))
            throw RuntimeManifestException(QStringLiteral("Manifest entry has no valid SHA-256: ") + file.path, false);
        if (file.size < 0)
            throw RuntimeManifestException(QStringLiteral("Manifest entry has an invalid size: ") + file.path, false);
        entries.append({local, file});
    }
    return entries;
}

QCoro::Task<QList<MissingFile>> missingEntries(QList<MissingFile> entries)
{
    const std::vector<bool> matches = co_await matchAll(entries);
    QList<MissingFile> missing;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!matches[size_t(i)])
            missing.append(entries.at(i));
    }
    co_return missing;
}

QCoro::Task<std::optional<MissingFile>> firstUnverified(QList<MissingFile> entries)
{
    const std::vector<bool> matches = co_await matchAll(entries);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!matches[size_t(i)])
            co_return entries.at(i);
    }
    co_return std::nullopt;
}

} // namespace velmoro
