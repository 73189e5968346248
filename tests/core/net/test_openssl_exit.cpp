// Whether OpenSSL is still whole when the process's last exit handler runs,
// after each way the launcher first uses it. Qt's HTTP thread is joined
// before its own exit handlers run, and they free its OpenSSL state: an
// exit-time clean-up of OpenSSL racing them is a crash or a corrupted heap at
// the very end. Whoever sets OpenSSL up first decides whether that clean-up
// exists, so each row runs in a child process of its own (this program, with
// `--entry <row>`), and the child's first use of OpenSSL is the row's.
//
// This program defines pthread_key_create itself (it is linked with its
// symbols exported), to see that the row did set OpenSSL up. Built with
// VELMORO_OPENSSL_EXIT_IMAGES (where the UI library is linked) it has the
// network images among its rows.
#include "await_task.h"
#include "desktop_fixtures.h"

#include "core/net/download_pool.h"
#include "core/net/file_hashing.h"
#include "core/net/json_request.h"
#include "core/net/reconnecting_web_socket.h"
#include "core/state/backend_clients.h"

#ifdef VELMORO_OPENSSL_EXIT_IMAGES
#include "ui/widgets/network_image_cache.h"
#endif

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

using namespace velmoro;
using namespace velmoro::testing;
using namespace std::chrono_literals;

namespace {

std::atomic<int> g_cryptoKeys{0}; // keys libcrypto made, with an exit handler or not

bool calledFromLibcrypto(void *address)
{
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "libcrypto");
}

// Registered before the row runs, so it runs after any exit handler the row's
// first use of OpenSSL registered. OpenSSL refuses to set up again once it was
// cleaned up.
void reportAtExit()
{
    int whole = -1; // libcrypto was never loaded
    if (void *library = dlopen("libcrypto.so.3", RTLD_LAZY | RTLD_NOLOAD)) {
        using Init = int (*)(uint64_t, const void *);
        const auto init = reinterpret_cast<Init>(dlsym(library, "OPENSSL_init_crypto"));
        constexpr uint64_t baseOnly = 0x00040000L; // OPENSSL_INIT_BASE_ONLY: no error queued
        whole = init && init(baseOnly, nullptr) == 1 ? 1 : 0;
        dlclose(library);
    }
    std::printf("keys %d whole %d\n", g_cryptoKeys.load(), whole);
    std::fflush(stdout);
}

// Nothing listens at the address: each network row fails to connect, after
// its first use of TLS has set OpenSSL up.
void runEntry(const QString &entry)
{
    const QUrl nowhere(QStringLiteral("https://127.0.0.1:1/"));
    QTemporaryDir dir;
    try {
        if (entry == QLatin1String("json request")) {
            JsonRequestClient client(nowhere, 60s);
            awaitTask(client.get(QStringLiteral("/ping")));
        } else if (entry == QLatin1String("file download")) {
            const QByteArray body(4096, 'x');
            awaitTask(downloadMissingFiles(std::make_shared<DownloadCancelToken>(),
                                           {{dir.filePath(QStringLiteral("f")),
                                             {QStringLiteral("f"), qint64(body.size()), sha256Hex(body),
                                              nowhere.resolved(QUrl(QStringLiteral("/file")))},
                                             dir.path()}},
                                           {}, {}));
        } else if (entry == QLatin1String("web socket")) {
            ReconnectingWebSocket socket;
            QSignalSpy lost(&socket, &ReconnectingWebSocket::disconnected);
            if (socket.open(QUrl(QStringLiteral("wss://127.0.0.1:1/socket"))))
                lost.wait(60000);
            socket.dispose();
        } else if (entry == QLatin1String("clients made, nothing sent")) {
            // Start-up makes them before the first frame, which OpenSSL must not delay.
            BackendClients clients;
#ifdef VELMORO_OPENSSL_EXIT_IMAGES
            NetworkImageCache images;
#endif
        } else if (entry == QLatin1String("file hashing")) {
            writeFile(dir.filePath(QStringLiteral("h")), "hash me");
            (void)sha256OfFileBlocking(dir.filePath(QStringLiteral("h")));
        }
#ifdef VELMORO_OPENSSL_EXIT_IMAGES
        if (entry == QLatin1String("network image")) {
            NetworkImageCache images;
            (void)images.image(nowhere.resolved(QUrl(QStringLiteral("/picture.png"))).toString(), std::nullopt);
            if (!QTest::qWaitFor([&images] { return images.idle(); }, 60000))
                std::fprintf(stderr, "the picture neither landed nor failed\n");
        }
#endif
    } catch (const std::exception &) {}
}

} // namespace

extern "C" int pthread_key_create(pthread_key_t *key, void (*destructor)(void *))
{
    using KeyCreate = int (*)(pthread_key_t *, void (*)(void *));
    static const auto next = reinterpret_cast<KeyCreate>(dlsym(RTLD_NEXT, "pthread_key_create"));
    const int result = next(key, destructor);
    if (result == 0 && calledFromLibcrypto(__builtin_return_address(0)))
        ++g_cryptoKeys;
    return result;
}

class OpenSslExitTest : public QObject {
    Q_OBJECT

private slots:
    void openSslIsWholeAtExit_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("report");
        for (const char *entry : {"json request", "file download", "web socket", "file hashing"})
            QTest::newRow(entry) << QString::fromLatin1(entry) << QByteArray("whole 1");
#ifdef VELMORO_OPENSSL_EXIT_IMAGES
        QTest::newRow("network image") << QStringLiteral("network image") << QByteArray("whole 1");
#endif
        QTest::newRow("clients made, nothing sent")
            << QStringLiteral("clients made, nothing sent") << QByteArray("keys 0 whole -1");
    }

    void openSslIsWholeAtExit()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, report);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--entry"), entry});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QByteArray said = child.readAllStandardOutput().trimmed();
        if (report == "whole 1") {
            QVERIFY2(said.startsWith("keys ") && !said.startsWith("keys 0 "),
                     QByteArray("the row did not set OpenSSL up: " + said).constData());
            QVERIFY2(said.endsWith(" whole 1"), QByteArray("OpenSSL was torn down at exit: " + said).constData());
        } else {
            QCOMPARE(said, report);
        }
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--entry") == 0) {
        std::atexit(reportAtExit);
        QCoreApplication app(argc, argv);
        runEntry(QString::fromUtf8(argv[2]));
        return 0;
    }
    QCoreApplication app(argc, argv);
    OpenSslExitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_openssl_exit.moc"
