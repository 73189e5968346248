/*
 * Checks an image cache that loads over HTTP: the width it decodes to, the addresses it turns
 * away, and how good and bad loads end, with a fake backend serving the replies. A request answers
 * at once, with a null image while nothing is ready, so the tests wait for imageReady and then
 * look again. The signal also comes for a load that failed, so success or failure has to be read
 * from the cache itself.
 */
#include "fake_backend.h"
#include "png_bytes.h"
#include "ui/widgets/network_image_cache.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

using namespace velmoro;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;

namespace {

QByteArray pngOf(QSize size)
{
    return velmoro::testing::solidPng(size, Qt::red);
}

} // namespace

class NetworkImageCacheTest : public QObject {
    Q_OBJECT
private slots:
    void decodeWidth_data()
    {
        // The width is multiplied by the ratio, rounded up and kept within 1 to 4096: 300 × 1.5
        // gives 450, while 3000 × 2 would be 6000 and stops at 4096. An infinite width gives no
        // value, which value_or turns into -1.
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("pixels"); // -1: decoded at its own size
        QTest::newRow("300 at 1.5") << 300.0 << 1.5 << 450;
        QTest::newRow("3000 at 2 is held") << 3000.0 << 2.0 << 4096;
        QTest::newRow("a fraction rounds up") << 100.2 << 1.0 << 101;
        QTest::newRow("zero is at least one") << 0.0 << 1.0 << 1;
        QTest::newRow("unbounded") << qInf() << 1.0 << -1;
    }
    void decodeWidth()
    {
        QFETCH(double, width);
        QFETCH(double, ratio);
        QFETCH(int, pixels);
        QCOMPARE(NetworkImageCache::decodeWidth(width, ratio).value_or(-1), pixels);
    }

    void refusedAddressesAreNeverFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("plain http elsewhere") << "http://example.com/a.png";
        QTest::newRow("a local file") << "file:///etc/passwd";
        QTest::newRow("ftp") << "ftp://example.com/a.png";
        QTest::newRow("blank") << "   ";
    }
    void refusedAddressesAreNeverFetched()
    {
        QFETCH(QString, url);
        NetworkImageCache cache;
        QSignalSpy ready(&cache, &NetworkImageCache::imageReady);
        QVERIFY(cache.image(url, 100).isNull());
        // A signal sent later from the event loop would be missed without this wait. Failed loads
        // do signal, so a count of zero shows that no load even began.
        QTest::qWait(30);
        QCOMPARE(ready.size(), 0);
    }

    void loadsOnceDecodedToWidthThenCaches()
    {
        FakeBackend backend;
        backend.start();
        backend.route("GET", "/big.png", FakeReply::bytes(pngOf({800, 400})));
        NetworkImageCache cache;
        QSignalSpy ready(&cache, &NetworkImageCache::imageReady);
        const QString url = backend.baseUrl().toString() + QStringLiteral("/big.png");
        QVERIFY(cache.idle());
        QVERIFY(cache.image(url, 200).isNull());
        QVERIFY(!cache.idle());
        QVERIFY(cache.image(url, 200).isNull()); // the same load, not a second one
        QTRY_COMPARE(ready.size(), 1);
        QVERIFY(cache.idle());
        const QImage picture = cache.image(url, 200);
        QVERIFY(cache.idle()); // answered from memory
        // The height follows the width in proportion: 800 by 400 brought down to 200 wide is 100
        // high.
        QCOMPARE(picture.size(), QSize(200, 100));
        QCOMPARE(backend.requestsTo("/big.png").size(), 1);
    }

    void badBytesAndOversizedRepliesFail()
    {
        FakeBackend backend;
        backend.start();
        backend.route("GET", "/junk.png", FakeReply::bytes("not a picture"));
        // Sized from the cache's own limit, 1024 bytes past it, so the test still holds if the
        // limit changes.
        backend.route("GET", "/huge.png", FakeReply::bytes(QByteArray(NetworkImageCache::maxReplyBytes + 1024, 'x')));
        NetworkImageCache cache;
        QSignalSpy ready(&cache, &NetworkImageCache::imageReady);
        const QString base = backend.baseUrl().toString();
        cache.image(base + "/junk.png", 100);
        cache.image(base + "/huge.png", 100);
        QTRY_COMPARE(ready.size(), 2);
        QVERIFY(cache.idle()); // a failed load is over too
        QVERIFY(cache.failed(base + "/junk.png"));
        QVERIFY(cache.failed(base + "/huge.png"));
        QVERIFY(cache.image(base + "/junk.png", 100).isNull());
    }
};

QTEST_MAIN(NetworkImageCacheTest)
#include "test_network_image_cache.moc"
