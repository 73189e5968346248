#pragma once
// The pool of parallel download workers shared by the installers.

#include "core/install/runtime_manifest.h"
#include "core/net/download_cancel_token.h"
#include "core/net/download_progress.h"
#include "core/net/file_download.h"

#include <QList>

#include <QCoro/QCoroTask>

namespace velmoro {

struct MissingFile {
    QString localPath;
    RuntimeManifestFile file;
    QString folder; // the install folder the file must really lie in; empty: unchecked
};

struct DownloadPoolOptions {
    int workers = 8;
    DownloadTimings timings;
};

// Downloads every missing file with up to `workers` transfers at once. Each
// worker runs on a thread of its own with its own network manager (one
// manager opens at most six connections per host), so the calling thread
// does nothing per file. Progress records, at most one per 100 ms and the
// last state, arrive on the calling thread. Fails, after every worker has
// ended, with the first failure. A path listed twice is downloaded once.
QCoro::Task<> downloadMissingFiles(DownloadCancelTokenPtr token, QList<MissingFile> missing,
                                   DownloadTaskCallback progress, AppStrings strings, DownloadTaskBuilder builder,
                                   DownloadPoolOptions options);

} // namespace velmoro
