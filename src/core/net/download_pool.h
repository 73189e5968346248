#pragma once
// The pool of parallel download workers shared by the installers.

#include "core/net/download_cancel_token.h"
#include "core/net/download_progress.h"
#include "core/net/file_download.h"
#include "core/net/remote_file.h"

#include <QList>

#include <QCoro/QCoroTask>

namespace velmoro {

struct MissingFile {
    QString localPath;
    RemoteFile file;
    QString folder; // the install folder the file must really lie in; empty: unchecked
};

struct DownloadPoolOptions {
    int workers = 8; // transfers at once
    DownloadTimings timings;
    int threads = 0; // threads they share; 0: one per core the process may use
};

// Downloads every missing file with up to `workers` transfers at once. They
// run on a few threads, each with its own event loop and libcurl multi handle
// (its transfers share its connections), so the calling thread does nothing
// per file. Progress reports, at most one per 100 ms and the
// last state, arrive on the calling thread. Fails, after every worker has
// ended, with the first failure. A path listed twice is downloaded once.
QCoro::Task<> downloadMissingFiles(DownloadCancelTokenPtr token, QList<MissingFile> missing,
                                   DownloadProgressCallback progress, DownloadPoolOptions options);

} // namespace velmoro
