// Whether the pool's worker threads still hold OpenSSL thread state when
// they end. QThread::wait() returns before a thread's exit handlers run, so
// state left for them is freed after the join, possibly while the process
// exits and OpenSSL's own exit clean-up tears it down: a crash or a
// corrupted heap at the end of an install.
//
// This program defines pthread_create and pthread_key_create itself (it is
// linked with its symbols exported), so every thread it starts and every key
// libcrypto makes pass through here first.
#include "desktop_fixtures.h"
#include "local_tls.h"

#include "core/net/download_pool.h"

#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

using namespace velmoro;
using namespace velmoro::testing;
using namespace std::chrono_literals;

namespace {

std::mutex g_mutex;
std::vector<pthread_key_t> g_cryptoKeys; // libcrypto's keys that have an exit handler
std::atomic<bool> g_watching{false};
int g_started = 0;
std::vector<int> g_heldAtEnd; // per watched thread that ended: libcrypto keys still set

struct Start {
    void *(*routine)(void *);
    void *argument;
    bool watched;
};

void *watchedStart(void *raw)
{
    const Start start = *static_cast<Start *>(raw);
    delete static_cast<Start *>(raw);
    void *result = start.routine(start.argument);
    if (start.watched) {
        // What the thread's exit handlers would still have to free, after any join.
        const std::lock_guard lock(g_mutex);
        int held = 0;
        for (const pthread_key_t key : g_cryptoKeys)
            held += pthread_getspecific(key) != nullptr ? 1 : 0;
        g_heldAtEnd.push_back(held);
    }
    return result;
}

bool calledFromLibcrypto(void *address)
{
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "libcrypto");
}

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*routine)(void *),
                              void *argument)
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const bool watched = g_watching.load();
    if (watched) {
        const std::lock_guard lock(g_mutex);
        ++g_started;
    }
    return next(thread, attributes, watchedStart, new Start{routine, argument, watched});
}

extern "C" int pthread_key_create(pthread_key_t *key, void (*destructor)(void *))
{
    using KeyCreate = int (*)(pthread_key_t *, void (*)(void *));
    static const auto next = reinterpret_cast<KeyCreate>(dlsym(RTLD_NEXT, "pthread_key_create"));
    const int result = next(key, destructor);
    if (result == 0 && destructor && calledFromLibcrypto(__builtin_return_address(0))) {
        const std::lock_guard lock(g_mutex);
        g_cryptoKeys.push_back(*key);
    }
    return result;
}

class DownloadThreadExitTest : public QObject {
    Q_OBJECT

private slots:
    void workersEndHoldingNoOpenSslState()
    {
        FakeBackend secure;
        QVERIFY(secure.startTls());
        TrustLocalCertificate trust;
        QTemporaryDir dir;
        QList<MissingFile> files;
        for (int i = 0; i < 8; ++i) {
            const QByteArray body(20000 + i, char('a' + i));
            const QByteArray path = "/exit/" + QByteArray::number(i);
            secure.route("GET", path, FakeReply::bytes(body));
            files.append({dir.filePath(QString::number(i)),
                          {QString::number(i), qint64(body.size()), sha256Hex(body),
                           secure.baseUrl().resolved(QUrl(QString::fromLatin1(path)))},
                          dir.path()});
        }
        DownloadPoolOptions options;
        options.workers = 4;
        options.threads = 2;
        g_watching = true;
        awaitTask(downloadMissingFiles(std::make_shared<DownloadCancelToken>(), files, {}, options));
        g_watching = false;
        const auto ended = [] {
            const std::lock_guard lock(g_mutex);
            return qsizetype(g_heldAtEnd.size()) == g_started;
        };
        // The join has returned; the threads' own ends may follow a little later.
        QTRY_VERIFY(ended());
        const std::lock_guard lock(g_mutex);
        QCOMPARE(g_started, 2);
        QVERIFY2(!g_cryptoKeys.empty(), "libcrypto made no key of its own through this program");
        for (const int held : g_heldAtEnd)
            QCOMPARE(held, 0);
    }
};

QTEST_GUILESS_MAIN(DownloadThreadExitTest)
#include "test_download_thread_exit.moc"
