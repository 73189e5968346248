#include "core/net/download_pool.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

namespace velmoro {

namespace {

struct PoolRun {
    DownloadCancelTokenPtr token;
    QList<MissingFile> files;
    DownloadTaskCallback progress;
    AppStrings strings;
    DownloadTaskBuilder builder;
    DownloadTimings timings;
    qint64 total = 0;
    qint64 done = 0;
    qsizetype next = 0;
    QElapsedTimer clock;
    std::exception_ptr firstFailure;
    qint64 lastReportMs = -1;
    bool unreported = false;
};

// Records go out at most every 100 ms: one per chunk of thousands of small
// files would cost more than the files. The last state is sent at the end.
constexpr qint64 kReportIntervalMs = 100;

void report(PoolRun &run)
{
    run.unreported = false;
    run.lastReportMs = run.clock.elapsed();
    const double elapsed = double(run.clock.elapsed()) / 1000.0;
    const double speed = elapsed > 0 ? double(run.done) / elapsed : 0.0;
    const qint64 remainingBytes = std::clamp(run.total - run.done, qint64(0), run.total);
    const qint64 remainingSeconds = speed > 0 ? qint64(std::ceil(double(remainingBytes) / speed)) : 0;
    const double fraction = run.total != 0 ? double(run.done) / double(run.total) : 0.0;
    DownloadTask::Changes changes;
    changes.speedLabel = formatSpeed(speed);
    changes.bytesDownloaded = run.done;
    changes.totalBytes = run.total;
    run.progress(
        run.builder(run.strings, DownloadStatus::downloading, formatRemaining(remainingSeconds, run.strings), fraction)
            .copyWith(changes));
}

void reportChunk(PoolRun &run, qint64 length)
{
    run.done += length;
    if (!run.progress)
        return;
    run.unreported = true;
    if (run.lastReportMs < 0 || run.clock.elapsed() - run.lastReportMs >= kReportIntervalMs)
        report(run);
}

QCoro::Task<> worker(PoolRun &run, QNetworkAccessManager &network)
{
    try {
        for (;;) {
            // A failed worker stops; the others go on with the remaining files.
            run.token->throwIfCancelled();
            if (run.next >= run.files.size())
                co_return;
            const MissingFile &entry = run.files.at(run.next++);
            ExpectedFile expected{entry.file.size, entry.file.sha256};
            ByteProgress onChunk = [&run](qint64 length) { reportChunk(run, length); };
            auto download = downloadFile(network, entry.file.downloadUri, entry.localPath, onChunk, run.token, expected,
                                         run.timings, DownloadDestination{entry.folder, {}});
            co_await download;
        }
    } catch (...) {
        if (!run.firstFailure)
            run.firstFailure = std::current_exception();
    }
}

QList<MissingFile> withoutDuplicates(const QList<MissingFile> &files)
{
    QList<MissingFile> unique;
    QSet<QString> seen;
    for (const MissingFile &file : files) {
        if (!seen.contains(file.localPath)) {
            seen.insert(file.localPath);
            unique.append(file);
        }
    }
    return unique;
}

} // namespace

QCoro::Task<> downloadMissingFiles(DownloadCancelTokenPtr token, QList<MissingFile> missing,
                                   DownloadTaskCallback progress, AppStrings strings, DownloadTaskBuilder builder,
                                   DownloadPoolOptions options)
{
    PoolRun run{std::move(token),   withoutDuplicates(missing), std::move(progress),
                std::move(strings), std::move(builder),         options.timings};
    for (const MissingFile &file : std::as_const(run.files))
        run.total += file.file.size;
    run.clock.start();
    const int count = int(std::min<qsizetype>(std::max(options.workers, 1), run.files.size()));
    std::vector<std::unique_ptr<QNetworkAccessManager>> networks;
    std::vector<QCoro::Task<>> workers;
    for (int i = 0; i < count; ++i) {
        networks.push_back(std::make_unique<QNetworkAccessManager>());
        networks.back()->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        workers.push_back(worker(run, *networks.back()));
    }
    for (auto &task : workers)
        co_await task;
    if (run.firstFailure)
        std::rethrow_exception(run.firstFailure);
    if (run.unreported)
        report(run);
}

} // namespace velmoro
