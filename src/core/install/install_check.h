#pragma once
// What both installers do with a manifest before and after downloading:
// confine every path, demand a digest, and check local files in parallel.

#include "core/install/runtime_manifest.h"
#include "core/net/download_pool.h"

#include <QList>

#include <optional>

#include <QCoro/QCoroTask>

namespace velmoro {

// Every entry's local path inside the folder. Throws a non-retryable
// RuntimeManifestException for a path that escapes or a missing or
// malformed SHA-256, before anything is downloaded.
QList<MissingFile> localEntries(const QString &folder, const QList<RuntimeManifestFile> &files);

// The entries whose local file does not match, in manifest order. Files are
// hashed in batches on pool threads, a few batches at a time.
QCoro::Task<QList<MissingFile>> missingEntries(QList<MissingFile> entries);

// The first entry, in manifest order, whose file does not match.
QCoro::Task<std::optional<MissingFile>> firstUnverified(QList<MissingFile> entries);

} // namespace velmoro
