// Runs one game client install (or check) against a base address and prints
// the elapsed time, the bytes handled, the peak resident memory, the time of
// each phase (manifest, check and clean-up, downloads, verify) and the number
// of progress records.
//   velmoro_download_bench <base-url> <install-folder>
#include "core/install/game_client_manager.h"
#include "core/install/launcher_data_store.h"
#include "platform/openssl_functions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

using namespace velmoro;

namespace {

QCoro::Task<> run(QString base, QString folder, int &status)
{
    auto store = std::make_shared<LauncherDataStore>(folder);
    GameClientManager manager(store, [base] { return std::make_unique<RuntimeManifestApi>(QUrl(base)); });
    qint64 downloaded = 0;
    qint64 total = 0;
    qint64 records = 0;
    QElapsedTimer clock;
    clock.start();
    // Seconds at which each status was first reported.
    double queued = 0, downloading = 0, verifying = 0;
    const auto mark = [&](double &at) {
        if (at == 0)
            at = double(clock.nsecsElapsed()) / 1e9;
    };
    try {
        co_await manager.ensureClient(
            [&](const DownloadTask &task) {
                ++records;
                if (task.status() == DownloadStatus::queued)
                    mark(queued);
                if (task.status() == DownloadStatus::downloading) {
                    mark(downloading);
                    downloaded = task.bytesDownloaded();
                }
                if (task.status() == DownloadStatus::verifying)
                    mark(verifying);
                if (task.status() == DownloadStatus::complete)
                    total = task.totalBytes();
            },
            AppStrings("en"));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "install failed: %s\n", error.what());
        status = 1;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Without downloads the check runs from the queued to the verifying record.
    const double checked = downloading > 0 ? downloading : verifying;
    std::printf("seconds=%.3f downloaded=%lld total=%lld peak_rss_kb=%ld manifest=%.3f check=%.3f download=%.3f "
                "verify=%.3f records=%lld\n",
                seconds, (long long)downloaded, (long long)total, usage.ru_maxrss, queued, checked - queued,
                downloading > 0 ? verifying - downloading : 0.0, seconds - verifying, (long long)records);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <base-url> <install-folder>\n", argv[0]);
        return 2;
    }
    // The https case trusts the run's throw-away certificate. Qt's TLS set-up
    // would set OpenSSL up first, with a clean-up at exit that races the
    // worker threads' own exit handlers: set up first, as the launcher does.
    if (const QByteArray ca = qgetenv("VELMORO_BENCH_CA"); !ca.isEmpty()) {
        velmoro::platform::setUpOpenSsl();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(ca)));
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    int status = 0;
    QTimer::singleShot(0, [&] {
        auto task = run(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), status);
        QCoro::connect(std::move(task), &app, [&] { app.exit(status); });
    });
    return app.exec();
}
