// File downloads: streaming into ".part", checks as bytes arrive, retries
// and their waits, cancellation at once, and real parallel transfers.
#include "desktop_fixtures.h"
#include "local_tls.h"

#include "core/install/install_check.h"
#include "core/l10n/download_labels.h"
#include "core/net/download_pool.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <optional>

#include <QCoro/QCoroTask>

#include <atomic>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace velmoro;
using namespace velmoro::testing;
using namespace std::chrono_literals;

namespace {

DownloadTimings quick()
{
    DownloadTimings timings;
    timings.idleLimit = 400ms;
    return timings;
}

// Runs one download; gives the failure text, empty on success.
QString download(TransferContext &transfers, const QUrl &url, const QString &target, ExpectedFile expected = {},
                 DownloadTimings timings = quick(),
                 DownloadCancelTokenPtr token = std::make_shared<DownloadCancelToken>())
{
    try {
        awaitTask(downloadFile(transfers, url, target, {}, token, expected, timings));
        return {};
    } catch (const DownloadTransportException &error) {
        return "transport: " + error.message();
    } catch (const DownloadException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

// The real part file, with a fault of the disk injected: a write past
// `limit` bytes fails, or a link is planted at the name just before creation
// (as a racing attacker would).
class FaultySink : public PartSink {
public:
    platform::FileFault fault = platform::FileFault::none;
    qint64 limit = 0;
    QString plantLinkTo;

    platform::FileResult create(const QString &path) override
    {
        if (!plantLinkTo.isEmpty())
            QFile::link(plantLinkTo, path);
        return m_file->create(path);
    }
    platform::FileResult write(const char *data, qint64 size) override
    {
        if (fault != platform::FileFault::none && m_written + size > limit)
            return {fault, QStringLiteral("injected")};
        m_written += size;
        return m_file->write(data, size);
    }
    platform::FileResult close() override { return m_file->close(); }

private:
    std::unique_ptr<PartSink> m_file = newPartFile();
    qint64 m_written = 0;
};

QString downloadInto(TransferContext &transfers, const QUrl &url, const QString &target,
                     std::function<void(FaultySink &)> setUp)
{
    DownloadDestination destination;
    destination.sink = [setUp] {
        auto sink = std::make_unique<FaultySink>();
        setUp(*sink);
        return sink;
    };
    try {
        awaitTask(downloadFile(transfers, url, target, {}, std::make_shared<DownloadCancelToken>(), {}, quick(),
                               destination));
        return {};
    } catch (const DownloadFileException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return "other: " + QString::fromUtf8(error.what());
    }
}

// A throw-away certificate for 127.0.0.1 (valid until 2126) and its key.
const char *const kTestCertificate = "-----BEGIN CERTIFICATE-----\n"
                                     "MIIBjjCCATagAwIBAgIUKDUXnq5LATUIojk0m9gGQ6J00DMwCgYIKoZIzj0EAwIw\n"
                                     "FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNjA5MjM1NloYDzIxMjYxMTIy\n"
                                     "MDkyMzU2WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO\n"
                                     "PQMBBwNCAARC20rrXjsIOtrim3E/WNoaZRkF5zk3CxB2RKwWVCM7cpWKJPh69Ih+\n"
                                     "1q8F6+9eh+VeqrNLb3wy1ikCq9i6pH8zo2QwYjAdBgNVHQ4EFgQUiQD/UfSSJHJH\n"
                                     "uA92LL9w3x6HaaowHwYDVR0jBBgwFoAUiQD/UfSSJHJHuA92LL9w3x6HaaowDwYD\n"
                                     "VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0YAMEMC\n"
                                     "IEAMIZ8OQY+sT5jZd4iAle2LLu4MSIIRPTrB+0SY1K3OAh9hYe9fCJdr+5JHu1af\n"
                                     "M4uNulxkey95yB8m14jcqGl0\n"
                                     "-----END CERTIFICATE-----\n";
const char *const kTestKey = "-----BEGIN PRIVATE KEY-----\n"
                             "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQge3xkqvI7JBOa9Hy3\n"
                             "cK9juF/3XJdjNC9ovZtR/ZPmMvihRANCAARC20rrXjsIOtrim3E/WNoaZRkF5zk3\n"
                             "CxB2RKwWVCM7cpWKJPh69Ih+1q8F6+9eh+VeqrNLb3wy1ikCq9i6pH8z\n"
                             "-----END PRIVATE KEY-----\n";

} // namespace

class DownloadTest : public QObject {
    Q_OBJECT
private:
    FakeBackend backend;
    TransferContext transfers;
    QTemporaryDir dir;
    QString target;
    QUrl url(const char *path) { return backend.baseUrl().resolved(QUrl(path)); }

    // `count` files of 1000 bytes under "/<name>/<i>", each with its own route.
    QList<MissingFile> poolFiles(const QByteArray &name, int count, const FakeReply *replyTemplate = nullptr)
    {
        QList<MissingFile> files;
        for (int i = 0; i < count; ++i) {
            const QByteArray body = QByteArray(name + QByteArray::number(i)).repeated(1000).left(1000);
            FakeReply reply = replyTemplate ? *replyTemplate : FakeReply::bytes(body);
            if (replyTemplate)
                reply.body = body;
            const QByteArray path = "/" + name + "/" + QByteArray::number(i);
            backend.route("GET", path, reply);
            files.append({dir.filePath(name + "/" + QString::number(i)),
                          {QString::number(i), body.size(), sha256Hex(body), url(path.constData())},
                          dir.path()});
        }
        return files;
    }
    static QStringList partFilesIn(const QString &folder)
    {
        QStringList parts;
        QDirIterator it(folder, {"*.part"}, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            parts.append(it.next());
        return parts;
    }

private slots:
    void initTestCase() { QVERIFY(backend.start()); }
    void init()
    {
        backend.clearRequests();
        target = dir.filePath("sub/file.bin");
        writeFile(target, "old content");
    }

    void writesCheckedFileAndReplacesTarget()
    {
        const QByteArray body(300000, 'x');
        backend.route("GET", "/ok", FakeReply::bytes(body));
        QCOMPARE(download(transfers, url("/ok"), target, {body.size(), sha256Hex(body)}), QString());
        QCOMPARE(readFile(target), body);
        QVERIFY(!QFile::exists(target + ".part"));
        // The user agent, and no header beside it of curl's own.
        const FakeRequest request = backend.requests().first();
        QCOMPARE(request.header("user-agent"), QByteArray("VelmoroLauncher/1.0"));
        QCOMPARE(request.header("accept"), QByteArray());
    }

    // Every failing body leaves the old target as it was and no ".part".
    void failuresKeepTheOldTarget_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("expectedRequests");
        QTest::addColumn<QString>("message");
        const QByteArray body(2048, 'a');
        FakeReply truncated = FakeReply::bytes(body);
        truncated.truncateBody = true;
        backend.route("GET", "/truncated", truncated);
        backend.route("GET", "/oversize", FakeReply::bytes(QByteArray(4096, 'a')));
        backend.route("GET", "/corrupt", FakeReply::bytes(QByteArray(2048, 'b')));
        backend.route("GET", "/missing", FakeReply::text("{\"detail\":\"no  such\\n file\"}", 404));
        // Past the bound kept of an endless body, yet of a known length: read whole, so its detail shows.
        const std::string padding(10 * 1024, 'p');
        backend.route("GET", "/refused", FakeReply::json({{"padding", padding}, {"detail", "quota  reached"}}, 403));
        QTest::newRow("incomplete, retried")
            << QByteArray("/truncated") << 3 << "Incomplete download: received 1024 of 2048 bytes.";
        QTest::newRow("larger than the manifest")
            << QByteArray("/oversize") << 3 << "Download is larger than expected: received more than 2048 bytes.";
        QTest::newRow("checksum mismatch") << QByteArray("/corrupt") << 3 << "Checksum mismatch for file.bin";
        QTest::newRow("404 not retried") << QByteArray("/missing") << 1
                                         << "Runtime backend request /missing returned HTTP 404: no such file";
        QTest::newRow("a 10 KB JSON refusal")
            << QByteArray("/refused") << 1 << "Runtime backend request /refused returned HTTP 403: quota reached";
    }
    void failuresKeepTheOldTarget()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, expectedRequests);
        QFETCH(QString, message);
        const QByteArray body(2048, 'a');
        const QString failure = download(transfers, url(path.constData()), target, {body.size(), sha256Hex(body)});
        QVERIFY2(failure.startsWith(message), qPrintable(failure));
        QCOMPARE(backend.requestsTo(path).size(), expectedRequests);
        QCOMPARE(readFile(target), QByteArray("old content"));
        QVERIFY(!QFile::exists(target + ".part"));
    }

    // An endless body is refused as larger than its entry at once, whatever
    // the entry's size, and the client takes in no more than its read bound
    // (the pool's transfers run off this thread, so the fake sends freely).
    void endlessBodyIsRefusedAtOnce_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("small entry") << qint64(1024);
        QTest::newRow("large entry") << qint64(2 * 1024 * 1024);
    }
    void endlessBodyIsRefusedAtOnce()
    {
        QFETCH(qint64, size);
        backend.route("GET", "/endless", FakeReply::endless());
        const qint64 sentBefore = backend.endlessBodyBytes();
        const QList<MissingFile> files{{target, {"endless", size, QString(64, 'a'), url("/endless")}, dir.path()}};
        DownloadTimings timings = quick();
        timings.idleLimit = 5s; // the failure must not be a time-out, even on a slow machine
        try {
            awaitTask(downloadMissingFiles(std::make_shared<DownloadCancelToken>(), files, {}, {8, timings}));
            QFAIL("no failure");
        } catch (const DownloadException &error) {
            QCOMPARE(error.message(),
                     QString("Download is larger than expected: received more than %1 bytes.").arg(size));
        } catch (const std::exception &error) {
            QFAIL(error.what());
        }
        QCOMPARE(backend.requestsTo("/endless").size(), 3);
        // Per attempt: the read bound and the system's socket buffers (on
        // loopback up to 32 MiB); without a bound the fake runs to its cap.
        const qint64 sent = backend.endlessBodyBytes() - sentBefore;
        QVERIFY2(sent < 3 * 64 * 1024 * 1024, qPrintable(QString::number(sent)));
        QCOMPARE(readFile(target), QByteArray("old content"));
        QVERIFY(!QFile::exists(target + ".part"));
    }

    // A head beyond the bounds would otherwise wait for the body's end
    // until the idle limit, three times: the cause is named, once.
    void oversizeHeadIsNamedAndNotRetried_data()
    {
        QTest::addColumn<bool>("oneLongLine");
        QTest::newRow("a 300 KB header line") << true;
        QTest::newRow("20 000 headers") << false;
    }
    void oversizeHeadIsNamedAndNotRetried()
    {
        QFETCH(bool, oneLongLine);
        const QByteArray body(1024, 'b');
        backend.route("GET", "/head",
                      oneLongLine ? FakeReply::hugeHeaderLine(300 * 1000, body) : FakeReply::manyHeaders(20000, body));
        DownloadTimings timings = quick();
        timings.idleLimit = 5s;
        QCOMPARE(download(transfers, url("/head"), target, {body.size(), sha256Hex(body)}, timings),
                 QString("The reply from 127.0.0.1 has headers too large to read."));
        QCOMPARE(backend.requestsTo("/head").size(), 1);
        QCOMPARE(readFile(target), QByteArray("old content"));
        QVERIFY(!QFile::exists(target + ".part"));
    }

    void retriesServerErrorsWithGrowingWaits()
    {
        backend.route("GET", "/busy", FakeReply::text("busy", 503));
        DownloadTimings timings = quick();
        // A step long enough that one step of room tells n steps from n + 1 on a loaded machine.
        timings.backoffStep = 500ms;
        QVERIFY(download(transfers, url("/busy"), target, {}, timings).contains("returned HTTP 503: busy"));
        const auto requests = backend.requestsTo("/busy");
        QCOMPARE(requests.size(), 3);
        const qint64 first = requests[1].receivedAtMs - requests[0].receivedAtMs;
        const qint64 second = requests[2].receivedAtMs - requests[1].receivedAtMs;
        QVERIFY2(first >= 475 && first < 1000, qPrintable(QString::number(first)));
        QVERIFY2(second >= 950 && second < 1500, qPrintable(QString::number(second)));
    }

    void acceptsAnswerWithoutDeclaredLength()
    {
        FakeReply raw;
        raw.raw = QByteArray("HTTP/1.1 200 OK\r\nconnection: close\r\n\r\n") + QByteArray(5000, 'z');
        backend.route("GET", "/nolength", raw);
        QCOMPARE(download(transfers, url("/nolength"), target), QString());
        QCOMPARE(readFile(target).size(), 5000);
    }

    // Plain http: the framings a server may choose.
    void plainHttpBodyFramings_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("chunked, an extension and a trailer")
            << QByteArray("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n"
                          "4;name=value\r\nabcd\r\nA\r\n0123456789\r\n0\r\nx-sum: 1\r\n\r\n")
            << QByteArray("abcd0123456789");
        QTest::newRow("an interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\ncontent-length: 3\r\n\r\nabc")
            << QByteArray("abc");
        QTest::newRow("an empty body") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 0\r\n\r\n") << QByteArray();
        QTest::newRow("bare line feeds") << QByteArray("HTTP/1.1 200 OK\ncontent-length: 2\n\nok") << QByteArray("ok");
    }
    void plainHttpBodyFramings()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, body);
        FakeReply raw;
        raw.raw = reply;
        backend.route("GET", "/framed", raw);
        QCOMPARE(download(transfers, url("/framed"), target, {body.size(), sha256Hex(body)}), QString());
        QCOMPARE(readFile(target), body);
    }

    void stalledTransferTimesOutAndRetries()
    {
        FakeReply stall = FakeReply::bytes(QByteArray(1000, 's'));
        stall.stallAfterBodyBytes = 100;
        backend.route("GET", "/stall", stall);
        QVERIFY(download(transfers, url("/stall"), target).startsWith("transport: Download timed out"));
        QCOMPARE(backend.requestsTo("/stall").size(), 3);
        QCOMPARE(readFile(target), QByteArray("old content"));
    }

    // The transfers of one thread share one idle timer: a short limit that
    // starts after a long one, or a stall after another transfer has ended,
    // still times out at its own limit.
    void idleLimitsOfConcurrentTransfers_data()
    {
        QTest::addColumn<QByteArray>("firstPath");
        QTest::addColumn<int>("firstLimitMs");
        QTest::addColumn<int>("secondLimitMs");
        FakeReply stall = FakeReply::bytes(QByteArray(1000, 's'));
        stall.stallAfterBodyBytes = 100;
        backend.route("GET", "/stall-shared", stall);
        backend.route("GET", "/quick-shared", FakeReply::bytes("quick"));
        QTest::newRow("a short limit after a long one") << QByteArray("/stall-shared") << 60000 << 300;
        QTest::newRow("a stall after a quick file ended") << QByteArray("/quick-shared") << 300 << 1000;
    }
    void idleLimitsOfConcurrentTransfers()
    {
        QFETCH(QByteArray, firstPath);
        QFETCH(int, firstLimitMs);
        QFETCH(int, secondLimitMs);
        DownloadTimings first = quick();
        first.idleLimit = std::chrono::milliseconds(firstLimitMs);
        first.attempts = 1;
        DownloadTimings second = quick();
        second.idleLimit = std::chrono::milliseconds(secondLimitMs);
        second.attempts = 1;
        auto firstToken = std::make_shared<DownloadCancelToken>();
        // Under way (waiting for its answer) once the call returns.
        auto firstRun = downloadFile(transfers, url(firstPath.constData()), dir.filePath("sub/first.bin"), {},
                                     firstToken, {}, first);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(
            download(transfers, url("/stall-shared"), target, {}, second).startsWith("transport: Download timed out"));
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        firstToken->cancel();
        try {
            awaitTask(std::move(firstRun)); // cancelled, or (a quick file on a loaded machine) its own end
        } catch (const DownloadException &) {}
    }

    // The thread's transfers go with their context: one still running ends
    // at once with a text that says so, not at its idle limit or never.
    void closedContextEndsItsTransfers()
    {
        FakeReply stall = FakeReply::bytes(QByteArray(1000, 's'));
        stall.stallAfterBodyBytes = 100;
        backend.route("GET", "/stall-closed", stall);
        auto context = std::make_unique<TransferContext>();
        DownloadTimings slow = quick();
        slow.idleLimit = 60s;
        std::optional<QString> failure;
        const auto fetch = [&]() -> QCoro::Task<> {
            try {
                co_await downloadFile(*context, url("/stall-closed"), target, {},
                                      std::make_shared<DownloadCancelToken>(), {}, slow);
                failure = QString();
            } catch (const DownloadException &error) {
                failure = error.message();
            }
        };
        auto run = fetch();
        QTRY_COMPARE(backend.requestsTo("/stall-closed").size(), 1);
        QTRY_VERIFY(QFile::exists(target + ".part"));
        context.reset();
        QVERIFY(failure.has_value()); // ended inside the context's end
        QCOMPARE(*failure, QString("Download from 127.0.0.1 was stopped: its connections were closed."));
        awaitTask(std::move(run));
        QCOMPARE(backend.requestsTo("/stall-closed").size(), 1);
        QCOMPARE(readFile(target), QByteArray("old content"));
        QVERIFY(!QFile::exists(target + ".part"));
    }

    // A cancel ends a stalled transfer, or a back-off wait, at once.
    void cancelEndsTransferAndWaitAtOnce_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("cancelAfterMs");
        FakeReply stall = FakeReply::bytes(QByteArray(1000, 's'));
        stall.stallAfterBodyBytes = 100;
        backend.route("GET", "/stall-long", stall);
        backend.route("GET", "/busy-long", FakeReply::text("busy", 503));
        QTest::newRow("during a chunk gap") << QByteArray("/stall-long") << 150;
        QTest::newRow("during the back-off wait") << QByteArray("/busy-long") << 100;
    }
    void cancelEndsTransferAndWaitAtOnce()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, cancelAfterMs);
        DownloadTimings slow; // a cancel that waited for either is unmistakable, also on a loaded machine
        slow.idleLimit = 60s;
        slow.backoffStep = 60s;
        auto token = std::make_shared<DownloadCancelToken>();
        QTimer::singleShot(cancelAfterMs, token.get(), [token] { token->cancel(); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(download(transfers, url(path.constData()), target, {}, slow, token), QString("Download cancelled."));
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(backend.requestsTo(path).size(), 1);
        QVERIFY(!QFile::exists(target + ".part"));
        QCOMPARE(readFile(target), QByteArray("old content"));
    }

    // Over https the server is verified as Qt verifies it: a certificate we
    // trust gives the file, an unknown one no request at all.
    void httpsServerIsVerified_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted") << true;
        QTest::newRow("unknown") << false;
    }
    void httpsServerIsVerified()
    {
        QFETCH(bool, trusted);
        QSslServer server;
        int served = 0;
        QVERIFY(listenWithHello(server, QSslCertificate(kTestCertificate), QSslKey(kTestKey, QSsl::Ec), served));
        std::optional<TrustLocalCertificate> trust;
        if (trusted)
            trust.emplace(QSslCertificate(kTestCertificate));
        const QUrl address(QString("https://127.0.0.1:%1/file").arg(server.serverPort()));
        DownloadTimings patient = quick();
        patient.idleLimit = 10s; // a handshake on a loaded machine is not what this checks
        const QString failure = download(transfers, address, target, {5, sha256Hex("hello")}, patient);
        if (trusted) {
            QCOMPARE(failure, QString());
            QCOMPARE(readFile(target), QByteArray("hello"));
        } else {
            QVERIFY2(failure.startsWith("transport: "), qPrintable(failure));
            QCOMPARE(served, 0);
            QCOMPARE(readFile(target), QByteArray("old content"));
        }
    }

    void refusesPlainHttpToOtherHosts()
    {
        const QString failure = download(transfers, QUrl("http://example.org/file"), target);
        QVERIFY(failure.startsWith("Download address is not allowed: "));
        QCOMPARE(backend.requests().size(), 0);
    }

    // A disk that fills, or a folder we may not write to, part-way through:
    // one attempt, the cause named, the old target kept, no part left.
    void localWriteFailureIsNamedAndNotRetried_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("disk full") << int(platform::FileFault::noSpace) << "Not enough disk space to write %1.";
        QTest::newRow("no permission") << int(platform::FileFault::noPermission) << "No permission to write %1.";
        QTest::newRow("other") << int(platform::FileFault::other) << "Cannot write %1: injected";
    }
    void localWriteFailureIsNamedAndNotRetried()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        backend.route("GET", "/big", FakeReply::bytes(QByteArray(600000, 'q')));
        const QString failure = downloadInto(transfers, url("/big"), target, [fault](FaultySink &sink) {
            sink.fault = platform::FileFault(fault);
            sink.limit = 1000;
        });
        QCOMPARE(failure, message.arg(QDir::toNativeSeparators(target + ".part")));
        QCOMPARE(backend.requestsTo("/big").size(), 1);
        QCOMPARE(readFile(target), QByteArray("old content"));
        QVERIFY(!QFile::exists(target + ".part"));
    }

    // A ".part" link to a file elsewhere is removed, never written through;
    // one planted at the moment of creation is refused.
    void partLinksNeverReachOutside()
    {
        const QString victim = dir.filePath("victim.txt");
        writeFile(victim, "victim");
        backend.route("GET", "/linked", FakeReply::bytes("fresh"));
        QVERIFY(QFile::link(victim, target + ".part"));
        QCOMPARE(downloadInto(transfers, url("/linked"), target, [](FaultySink &) {}), QString());
        QCOMPARE(readFile(target), QByteArray("fresh"));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(readFile(victim), QByteArray("victim"));

        const QString failure =
            downloadInto(transfers, url("/linked"), target, [victim](FaultySink &sink) { sink.plantLinkTo = victim; });
        QVERIFY2(failure.startsWith("Cannot write " + QDir::toNativeSeparators(target + ".part") + ": "),
                 qPrintable(failure));
        QCOMPARE(readFile(victim), QByteArray("victim"));
        QCOMPARE(readFile(target), QByteArray("fresh"));
        QVERIFY(!QFileInfo::exists(target + ".part") && !QFileInfo(target + ".part").isSymLink());
    }

    // A folder at the ".part" name is a leftover too: an empty one goes, one
    // with anything in it is named and neither entered nor emptied; a link
    // to a folder goes itself.
    void partFolderIsRemovedOnlyWhenEmpty_data()
    {
        QTest::addColumn<QString>("inside"); // "": empty; "file", "link": what the folder holds; "linked": a link to it
        QTest::addColumn<bool>("arrives");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("holding a file") << "file" << false;
        QTest::newRow("holding a link") << "link" << false;
        QTest::newRow("a link to a full folder") << "linked" << true;
    }
    void partFolderIsRemovedOnlyWhenEmpty()
    {
        QFETCH(QString, inside);
        QFETCH(bool, arrives);
        const QString part = target + ".part";
        const QString elsewhere = dir.filePath("elsewhere");
        const QString victim = elsewhere + "/victim.txt";
        QVERIFY(QDir().mkpath(elsewhere));
        writeFile(victim, "victim");
        QFile::remove(part); // what an earlier row that failed left
        QDir(part).removeRecursively();
        if (inside == "linked")
            QVERIFY(QFile::link(elsewhere, part));
        else
            QVERIFY(QDir().mkpath(part));
        if (inside == "file")
            writeFile(part + "/kept.txt", "kept");
        if (inside == "link")
            QVERIFY(QFile::link(victim, part + "/victim-link"));
        backend.route("GET", "/foldered", FakeReply::bytes("fresh"));

        const QString failure = download(transfers, url("/foldered"), target);
        if (arrives) {
            QCOMPARE(failure, QString());
            QCOMPARE(readFile(target), QByteArray("fresh"));
            QVERIFY(!QFileInfo::exists(part) && !QFileInfo(part).isSymLink());
        } else {
            QCOMPARE(failure,
                     QString("Cannot write the download: %1 is a folder.").arg(QDir::toNativeSeparators(part)));
            QCOMPARE(backend.requestsTo("/foldered").size(), 1); // not retried
            QCOMPARE(readFile(target), QByteArray("old content"));
            QVERIFY(QFileInfo(part).isDir());
            QCOMPARE(QDir(part).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 1);
            QVERIFY(QDir(part).removeRecursively());
        }
        QCOMPARE(readFile(victim), QByteArray("victim"));
        QDir(elsewhere).removeRecursively();
    }

    // Eight (client) and six (runtime) transfers really run at once, however
    // few threads they share.
    void poolRunsWorkersInParallel_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("threads");
        QTest::newRow("client") << 8 << 0;
        QTest::newRow("runtime") << 6 << 0;
        QTest::newRow("client on one thread") << 8 << 1;
        QTest::newRow("runtime on four threads") << 6 << 4;
    }
    void poolRunsWorkersInParallel()
    {
        QFETCH(int, workers);
        QFETCH(int, threads);
        QList<MissingFile> files;
        // The answers wait until every worker has asked, or long enough to show that fewer did:
        // the peak then counts workers, not how quickly threads start on this machine.
        const int stalledBefore = backend.activeRequests(); // stalls of earlier cases never close
        QElapsedTimer held;
        held.start();
        bool released = false;
        const auto allAsked = [this, &held, &released, stalledBefore, workers] {
            released = released || backend.activeRequests() - stalledBefore >= workers || held.elapsed() > 10000;
            return released;
        };
        for (int i = 0; i < 12; ++i) {
            const QByteArray body = QByteArray::number(i).repeated(1000);
            FakeReply reply = FakeReply::bytes(body);
            reply.delayBeforeHeadersMs = 300;
            reply.holdUntil = allAsked;
            const QByteArray path = "/pool/" + QByteArray::number(i);
            backend.route("GET", path, reply);
            files.append({dir.filePath("pool/" + QString::number(i)),
                          {QString::number(i), body.size(), sha256Hex(body), url(path.constData())}});
        }
        backend.resetPeak();
        QList<DownloadTask> records;
        auto token = std::make_shared<DownloadCancelToken>();
        DownloadTaskBuilder builder{"client-velmoro", "Velmoro client", "1.0"};
        DownloadTimings patient = quick();
        patient.idleLimit = 30s; // a held answer is no stall
        awaitTask(downloadMissingFiles(
            token, files,
            downloadingTasks([&](const DownloadTask &t) { records.append(t); }, AppStrings("en"), builder),
            {workers, patient, threads}));
        QCOMPARE(backend.peakConcurrentRequests() - stalledBefore, workers);
        QVERIFY(!records.isEmpty());
        QCOMPARE(records.last().bytesDownloaded(), records.last().totalBytes());
        QCOMPARE(records.last().progress(), 1.0);
        QCOMPARE(records.last().status(), DownloadStatus::downloading);
        for (const MissingFile &file : files)
            QCOMPARE(sha256Hex(readFile(file.localPath)), file.file.sha256);
    }

    // Workers run on threads of their own; the installers update screen
    // state from the records, so every one arrives on the calling thread.
    void poolRecordsArriveOnTheCallingThread()
    {
        FakeReply slow;
        slow.bytesPerChunk = 100;
        slow.chunkIntervalMs = 10;
        const QList<MissingFile> files = poolFiles("threaded", 40, &slow);
        QList<QThread *> threads;
        awaitTask(downloadMissingFiles(
            std::make_shared<DownloadCancelToken>(), files,
            downloadingTasks([&](const DownloadTask &) { threads.append(QThread::currentThread()); }, AppStrings("en"),
                             {"client-velmoro", "Velmoro client", "1.0"}),
            {8, quick()}));
        QVERIFY(threads.size() >= 2); // at least one while running, and the last state
        QCOMPARE(threads.count(QThread::currentThread()), threads.size());
        for (const MissingFile &file : files)
            QCOMPARE(sha256Hex(readFile(file.localPath)), file.file.sha256);
    }

    // One failing file stops its worker only: the others finish every other
    // file, then its error comes back. A path listed twice is fetched once.
    void poolFailureLetsTheOthersFinish()
    {
        QList<MissingFile> files = poolFiles("mixed", 30);
        backend.route("GET", "/mixed/7", FakeReply::text("gone", 404));
        files.append(files.at(3));
        try {
            awaitTask(downloadMissingFiles(std::make_shared<DownloadCancelToken>(), files, {}, {4, quick()}));
            QFAIL("no failure");
        } catch (const DownloadStatusException &error) {
            QCOMPARE(error.message(), QString("Runtime backend request /mixed/7 returned HTTP 404: gone"));
        }
        for (qsizetype i = 0; i < 30; ++i) {
            if (i != 7)
                QCOMPARE(sha256Hex(readFile(files.at(i).localPath)), files.at(i).file.sha256);
        }
        QVERIFY(!QFile::exists(files.at(7).localPath));
        QCOMPARE(backend.requestsTo("/mixed/3").size(), 1);
        QVERIFY(partFilesIn(dir.filePath("mixed")).isEmpty());
    }

    // A cancel may come from any thread, also while the run is ending and
    // freeing its own state: the cancels here land from the first request to
    // well after the end. Thread checkers see what a plain run rarely hits.
    void cancelFromAnotherThreadDuringTeardown()
    {
        const QList<MissingFile> files = poolFiles("teardown", 2);
        for (int round = 0; round < 40; ++round) {
            for (const MissingFile &file : files)
                QFile::remove(file.localPath);
            auto token = std::make_shared<DownloadCancelToken>();
            std::atomic<bool> started{false};
            const auto watch = connect(&backend, &FakeBackend::requestReceived, this, [&started] { started = true; });
            std::thread canceller([token, &started, delay = std::chrono::microseconds(round * 50)] {
                while (!started)
                    std::this_thread::yield();
                std::this_thread::sleep_for(delay);
                token->cancel();
            });
            try {
                awaitTask(downloadMissingFiles(token, files, {}, {2, quick()}));
            } catch (const DownloadCancelledException &) {}
            disconnect(watch);
            started = true; // a run that ended before any request
            canceller.join();
            QVERIFY(partFilesIn(dir.filePath("teardown")).isEmpty());
        }
    }

    // A cancel from the calling thread ends the transfers on every worker
    // thread at once, with the cancel error and no part file left.
    void poolCancelEndsThreadedRunAtOnce()
    {
        FakeReply stall;
        stall.stallAfterBodyBytes = 100;
        const QList<MissingFile> files = poolFiles("cancelled", 20, &stall);
        auto token = std::make_shared<DownloadCancelToken>();
        // Cancelled once every worker has its first transfer under way.
        int arrived = 0;
        const auto watch = connect(&backend, &FakeBackend::requestReceived, token.get(), [&arrived, token] {
            if (++arrived == 8)
                QTimer::singleShot(50, token.get(), [token] { token->cancel(); });
        });
        DownloadTimings slow;
        slow.idleLimit = 60s;
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(DownloadCancelledException,
                                 awaitTask(downloadMissingFiles(token, files, {}, {8, slow})));
        disconnect(watch);
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        int started = 0;
        for (int i = 0; i < 20; ++i)
            started += int(backend.requestsTo("/cancelled/" + QByteArray::number(i)).size());
        QCOMPARE(started, 8); // the stalled first file of each worker, no later one
        QVERIFY(partFilesIn(dir.filePath("cancelled")).isEmpty());
        for (const MissingFile &file : files)
            QVERIFY(!QFile::exists(file.localPath));
    }

    // The check before and after a run reads only a regular file of the
    // listed size (a link is followed); a folder or a pipe at the path is
    // missing, and opening the pipe does not wait for a writer.
    void checkReadsOnlyRegularFilesOfTheListedSize()
    {
        const QByteArray body = "checked bytes";
        QList<MissingFile> entries;
        const auto entry = [&](const QString &name) {
            entries.append(
                {dir.filePath("check/" + name), {name, body.size(), sha256Hex(body), url("/never")}, dir.path()});
            return dir.filePath("check/" + name);
        };
        writeFile(entry("good"), body);
        writeFile(entry("other bytes"), QByteArray(body).replace('c', 'k'));
        writeFile(entry("longer"), body + "!");
        QVERIFY(QDir().mkpath(entry("folder")));
        QVERIFY(QFile::link(dir.filePath("check/good"), entry("link to good")));
        entry("missing");
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(entry("pipe")).constData(), 0600), 0);
#endif
        QStringList missing;
        for (const MissingFile &file : awaitTask(missingEntries(entries)))
            missing.append(file.file.path);
        QStringList expected{"other bytes", "longer", "folder", "missing"};
#ifdef Q_OS_UNIX
        expected.append("pipe");
#endif
        QCOMPARE(missing, expected);
    }

    // Every file, a new one as much as one that exists, is written through
    // its working file: while it streams in nothing sits under its name,
    // and a cancelled run leaves the old file as it was and no partial one.
    void poolWritesEveryFileThroughItsPart()
    {
        FakeReply stall;
        stall.stallAfterBodyBytes = 100;
        const QList<MissingFile> files = poolFiles("through-part", 2, &stall);
        const QString fresh = files.at(0).localPath;
        const QString old = files.at(1).localPath;
        writeFile(old, "old content");
        auto token = std::make_shared<DownloadCancelToken>();
        DownloadTimings slow;
        slow.idleLimit = 60s;
        auto run = downloadMissingFiles(token, files, {}, {2, slow});
        QTRY_VERIFY(QFile::exists(fresh + ".part") && QFile::exists(old + ".part"));
        QVERIFY(!QFile::exists(fresh));
        QCOMPARE(readFile(old), QByteArray("old content"));
        token->cancel();
        QVERIFY_THROWS_EXCEPTION(DownloadCancelledException, awaitTask(std::move(run)));
        QVERIFY(!QFile::exists(fresh));
        QCOMPARE(readFile(old), QByteArray("old content"));
        QVERIFY(partFilesIn(dir.filePath("through-part")).isEmpty());

        // A link where a new file goes is replaced, never written through.
        const QList<MissingFile> linked = poolFiles("through-part-link", 1);
        const QString victim = dir.filePath("victim-of-link.txt");
        writeFile(victim, "victim");
        QVERIFY(QDir().mkpath(QFileInfo(linked.at(0).localPath).absolutePath()));
        QVERIFY(QFile::link(victim, linked.at(0).localPath));
        awaitTask(downloadMissingFiles(std::make_shared<DownloadCancelToken>(), linked, {}, {1, quick()}));
        QVERIFY(!QFileInfo(linked.at(0).localPath).isSymLink());
        QCOMPARE(sha256Hex(readFile(linked.at(0).localPath)), linked.at(0).file.sha256);
        QCOMPARE(readFile(victim), QByteArray("victim"));
    }
};

QTEST_GUILESS_MAIN(DownloadTest)
#include "test_downloads.moc"
