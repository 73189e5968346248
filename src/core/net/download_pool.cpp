#include "core/net/download_pool.h"

#include "core/net/curl_connection.h"

#include "core/utils/shared_run.h"
#include "platform/openssl_functions.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include <QCoro/QCoroSignal>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace velmoro {

namespace {

// What the calling thread and the worker threads of one run share. The file
// list is read-only once the workers start; the rest is atomic or locked.
struct PoolShared {
    QList<MissingFile> files;
    DownloadTimings timings;
    // The run's own token: the caller's cancel sets it, and so does an
    // early end of the awaiting coroutine, which must not touch the caller's.
    DownloadCancelTokenPtr stop = std::make_shared<DownloadCancelToken>();
    std::shared_ptr<CheckedFolders> folders = std::make_shared<CheckedFolders>();
    std::shared_ptr<curl_connection::RunSettings> settings = std::make_shared<curl_connection::RunSettings>();
    std::atomic<qsizetype> next{0};
    std::atomic<qint64> done{0};
    std::mutex failureMutex;
    std::exception_ptr firstFailure;
};

// The run fails with the first failure; later ones add nothing.
void recordFailure(PoolShared &run, std::exception_ptr failure)
{
    const std::lock_guard lock(run.failureMutex);
    if (!run.firstFailure)
        run.firstFailure = std::move(failure);
}

std::exception_ptr firstFailure(PoolShared &run)
{
    const std::lock_guard lock(run.failureMutex);
    return run.firstFailure;
}

QCoro::Task<> poolWorkerLoop(PoolShared &run, TransferContext &context)
{
    try {
        const ByteProgress onChunk = [&run](qint64 length) { run.done.fetch_add(length, std::memory_order_relaxed); };
        for (;;) {
            // A failed worker stops; the others go on with the remaining files.
            run.stop->throwIfCancelled();
            const qsizetype index = run.next.fetch_add(1, std::memory_order_relaxed);
            if (index >= run.files.size())
                co_return;
            const MissingFile &entry = run.files.at(index);
            ExpectedFile expected{entry.file.size, entry.file.sha256};
            auto download = downloadFile(context, entry.file.downloadUri, entry.localPath, onChunk, run.stop, expected,
                                         run.timings, DownloadDestination{entry.folder, {}, run.folders, run.settings});
            co_await download;
        }
    } catch (...) {
        recordFailure(run, std::current_exception());
    }
}

// One worker thread: its own event loop and transfer context (the thread's
// curl multi; proxies are the application's), running `loops` worker loops
// at once, so replies, writes and hashing run in parallel and none on the
// caller's thread. The context is made here because its multi belongs to
// the thread that creates it.
class PoolWorkerThread : public QThread {
public:
    PoolWorkerThread(std::shared_ptr<PoolShared> run, int loops)
        : m_run(std::move(run))
        , m_loops(loops)
    {}

    // Joins the thread. The flag adds nothing to wait() but lets thread
    // checkers, which cannot see into Qt's own locks, see the join.
    void join()
    {
        wait();
        (void)m_ended.load(std::memory_order_acquire);
    }

protected:
    void run() override
    {
        runLoops();
        // Last, with every handle and connection gone: the thread may still
        // be exiting when the caller's join has returned.
        platform::releaseThreadOpenSsl();
        m_ended.store(true, std::memory_order_release);
    }

private:
    void runLoops()
    {
        TransferContext context;
        QEventLoop loop;
        int running = m_loops;
        std::vector<QCoro::Task<>> tasks;
        tasks.reserve(size_t(m_loops));
        for (int i = 0; i < m_loops; ++i)
            tasks.push_back(
                [](PoolShared &run, TransferContext &context, int &running, QEventLoop &loop) -> QCoro::Task<> {
                    auto working = poolWorkerLoop(run, context);
                    co_await working;
                    if (--running == 0)
                        loop.quit();
                }(*m_run, context, running, loop));
        if (running > 0)
            loop.exec();
    }

    std::shared_ptr<PoolShared> m_run;
    int m_loops;
    std::atomic<bool> m_ended{false};
};

// Cores this process may run on: a thread per core of the machine costs
// more than it gives when the process is confined to a few.
int usableCores()
{
#ifdef Q_OS_LINUX
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, QThread::idealThreadCount());
}

// Owns the worker threads; whatever ends the awaiting coroutine, the workers
// are stopped and joined before the state they use goes away.
class PoolThreads {
public:
    explicit PoolThreads(std::shared_ptr<PoolShared> run)
        : m_run(std::move(run))
    {}
    PoolThreads(const PoolThreads &) = delete;
    PoolThreads &operator=(const PoolThreads &) = delete;
    ~PoolThreads()
    {
        m_run->stop->cancel(); // nothing to workers that have ended
        for (const auto &thread : m_threads)
            thread->join();
    }

    std::vector<std::unique_ptr<PoolWorkerThread>> &threads() { return m_threads; }

private:
    std::shared_ptr<PoolShared> m_run;
    std::vector<std::unique_ptr<PoolWorkerThread>> m_threads;
};

// Reports go out at most every 100 ms: one per chunk of thousands of small
// files would cost more than the files. The last state is sent at the end.
constexpr int kReportIntervalMs = 100;

struct PoolReport {
    const DownloadProgressCallback &progress;
    qint64 total = 0;
    qint64 reported = 0;
    QElapsedTimer clock;

    void send(qint64 done)
    {
        reported = done;
        const qint64 remainingBytes = std::clamp(total - done, qint64(0), total);
        progress(measuredProgress(done, total, remainingBytes, double(clock.elapsed()) / 1000.0));
    }
    void sendIfChanged(qint64 done)
    {
        if (progress && done != reported)
            send(done);
    }
};

// Keeps the first entry of each path. Without repeats (the usual case) the
// list is handed on shared, not copied: it can hold many thousands of files.
QList<MissingFile> withoutDuplicates(QList<MissingFile> files)
{
    QSet<QString> seen;
    seen.reserve(files.size());
    for (const MissingFile &file : std::as_const(files))
        seen.insert(file.localPath);
    if (seen.size() == files.size())
        return files;
    seen.clear();
    QList<MissingFile> unique;
    for (const MissingFile &file : std::as_const(files)) {
        if (!seen.contains(file.localPath)) {
            seen.insert(file.localPath);
            unique.append(file);
        }
    }
    return unique;
}

// Direct, so a cancel from any thread stops the workers' next file at once.
// The cancelling thread may still be inside the signal when the run ends
// and lets go of its token: the connection hangs on the caller's token,
// which that thread holds, and the call keeps a share of ours until it
// returns, as the handler itself may go meanwhile.
QMetaObject::Connection forwardCancel(const DownloadCancelTokenPtr &token, const std::shared_ptr<PoolShared> &run)
{
    const QMetaObject::Connection forward = QObject::connect(
        token.get(), &DownloadCancelToken::cancelRequested, token.get(),
        [stop = run->stop] {
            const DownloadCancelTokenPtr held = stop;
            held->cancel();
        },
        Qt::DirectConnection);
    if (token->cancelled())
        run->stop->cancel();
    return forward;
}

// Starts the run's threads, each with its share of the worker loops, and
// counts their ends in `endedCount`; `ended` fires when all have ended.
// Gives the number of threads.
int startWorkerThreads(PoolThreads &threads, const std::shared_ptr<PoolShared> &run, const DownloadPoolOptions &options,
                       RunNotifier &ended, int &endedCount)
{
    const int loops = int(std::min<qsizetype>(std::max(options.workers, 1), run->files.size()));
    const int count = std::min(loops, options.threads > 0 ? options.threads : usableCores());
    threads.threads().reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // The transfers spread evenly: the first threads take one more when they do not divide.
        const int share = loops / count + (i < loops % count ? 1 : 0);
        auto &thread = threads.threads().emplace_back(std::make_unique<PoolWorkerThread>(run, share));
        // Emitted on the worker thread, counted here.
        QObject::connect(thread.get(), &QThread::finished, &ended, [&ended, &endedCount, count] {
            if (++endedCount == count)
                emit ended.finished();
        });
        thread->start();
        if (!thread->isRunning() && !thread->isFinished()) {
            // The system refused a thread: it will never signal, so it counts as ended now.
            ++endedCount;
            recordFailure(*run, std::make_exception_ptr(
                                    DownloadFileException(QStringLiteral("Cannot start a download thread."))));
        }
    }
    return count;
}

} // namespace

QCoro::Task<> downloadMissingFiles(DownloadCancelTokenPtr token, QList<MissingFile> missing,
                                   DownloadProgressCallback progress, DownloadPoolOptions options)
{
    auto run = std::make_shared<PoolShared>();
    run->files = withoutDuplicates(std::move(missing));
    run->timings = options.timings;
    const QMetaObject::Connection forward = forwardCancel(token, run);
    const auto unhook = qScopeGuard([&forward] { QObject::disconnect(forward); });

    PoolReport report{progress};
    for (const MissingFile &file : std::as_const(run->files))
        report.total += file.file.size;
    report.clock.start();
    QTimer ticker;
    ticker.setInterval(kReportIntervalMs);
    QObject::connect(&ticker, &QTimer::timeout, [&report, &run] { report.sendIfChanged(run->done.load()); });

    RunNotifier ended;
    int endedCount = 0;
    PoolThreads threads(run);
    const int count = startWorkerThreads(threads, run, options, ended, endedCount);
    if (progress && count > 0) {
        // The downloading state shows at once, not at the first tick.
        report.send(run->done.load());
        ticker.start();
    }
    if (endedCount < count)
        co_await qCoro(&ended, &RunNotifier::finished);
    ticker.stop();
    if (const std::exception_ptr failure = firstFailure(*run))
        std::rethrow_exception(failure);
    report.sendIfChanged(run->done.load());
}

} // namespace velmoro
