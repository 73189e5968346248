// The progress a run reports counts each file once: the bytes of an attempt
// that failed are taken back out when the file starts again, so the bar
// never passes the total (nor reads "0 s left" while bytes still arrive) and
// ends exactly at it.
#include "desktop_fixtures.h"

#include "core/net/download_pool.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velmoro;
using namespace velmoro::testing;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(velmoro::testing::FakeReply)

namespace {

// The one place this file calls the pool: the failure text, empty on success.
QString runPool(const QList<MissingFile> &files, const DownloadProgressCallback &progress)
{
    DownloadTimings timings;
    timings.idleLimit = 5s;
    timings.backoffStep = 10ms;
    try {
        awaitTask(downloadMissingFiles(std::make_shared<DownloadCancelToken>(), files, progress, {2, timings}));
        return {};
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

class DownloadRetryProgressTest : public QObject {
    Q_OBJECT
private:
    FakeBackend backend;
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(backend.start()); }

    // Where the first attempt fails: at the connection's end, at the first
    // byte past the manifest's size, or in the check after the last byte.
    void progressNeverPassesTheTotal_data()
    {
        QTest::addColumn<FakeReply>("first");
        const QByteArray body = QByteArray("retried file ").repeated(20000).left(256 * 1024);
        FakeReply cut = FakeReply::bytes(body);
        cut.truncateBody = true;
        QTest::newRow("cut short") << cut;
        QTest::newRow("longer than the manifest") << FakeReply::bytes(body + QByteArray(64 * 1024, 'x'));
        QByteArray wrong = body;
        wrong[wrong.size() - 1] = '!';
        QTest::newRow("the wrong bytes") << FakeReply::bytes(wrong);
    }
    void progressNeverPassesTheTotal()
    {
        QFETCH(FakeReply, first);
        const QByteArray body = QByteArray("retried file ").repeated(20000).left(256 * 1024);
        // The good attempt comes slowly, so reports arrive while it runs.
        FakeReply good = FakeReply::bytes(body);
        good.bytesPerChunk = 16 * 1024;
        good.chunkIntervalMs = 20;
        const QByteArray path = "/retried/" + QByteArray(QTest::currentDataTag()).replace(' ', '-');
        auto asked = std::make_shared<int>(0);
        backend.route("GET", path, [asked, first, good](const FakeRequest &) { return ++*asked == 1 ? first : good; });
        const QString local = dir.filePath(QString::fromLatin1(path.mid(1)));
        const QList<MissingFile> files{
            {local,
             {"file", body.size(), sha256Hex(body), backend.baseUrl().resolved(QUrl(QString::fromLatin1(path)))}}};

        QList<DownloadProgress> reports;
        QCOMPARE(runPool(files, [&reports](const DownloadProgress &p) { reports.append(p); }), QString());
        QCOMPARE(*asked, 2);
        QCOMPARE(readFile(local), body);
        QVERIFY(!reports.isEmpty());
        for (const DownloadProgress &report : std::as_const(reports)) {
            QCOMPARE(report.totalBytes, body.size());
            QVERIFY2(report.bytesDone <= report.totalBytes && report.fraction <= 1.0,
                     qPrintable(QString("%1 of %2").arg(report.bytesDone).arg(report.totalBytes)));
        }
        QCOMPARE(reports.last().bytesDone, body.size());
        QCOMPARE(reports.last().fraction, 1.0);
    }
};

QTEST_GUILESS_MAIN(DownloadRetryProgressTest)
#include "test_download_retry_progress.moc"
