// How a file download reads what a server may legally (or hostilely) send:
// a TLS session ended by close_notify, interim answers other than 100, an
// unasked switch of protocols, a length listed twice or negative or beside
// another transfer coding, an encoding nobody asked for, a head that
// trickles in, and streams that never end (an error body, interim heads,
// trailer lines).
// Each must end with the file or a clear text, not after idle time-outs
// and never by reading without end; the fake's streams stop at their own
// cap and close, so a client that reads for ever ends the case instead of
// hanging it, and the cases check they end well before that.
#include "desktop_fixtures.h"
#include "local_tls.h"
#include "tcp_relay.h"

#include "core/net/file_download.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <zlib.h>

using namespace velmoro;
using namespace velmoro::testing;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(velmoro::testing::FakeReply)

namespace {

DownloadTimings quick()
{
    DownloadTimings timings;
    timings.idleLimit = 3s; // only a client that missed the end waits for it
    timings.backoffStep = 10ms;
    return timings;
}

// The one place this file calls downloadFile: the failure text, empty on success.
QString fetch(const QUrl &url, const QString &target, const QByteArray &intended)
{
    TransferContext transfers;
    try {
        awaitTask(downloadFile(transfers, url, target, {}, std::make_shared<DownloadCancelToken>(),
                               {intended.size(), sha256Hex(intended)}, quick()));
        return {};
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        return text.isEmpty() ? QStringLiteral("<failure without a text>") : text;
    }
}

QByteArray gzip(const QByteArray &bytes)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// What carries the reply: plain http, TLS, or TLS whose server leaves the
// TCP connection open after its close_notify (the client must close).
enum Over { http, https, httpsLeftOpen };

FakeReply raw(const QByteArray &bytes)
{
    FakeReply reply;
    reply.raw = bytes;
    return reply;
}

} // namespace

class DownloadFramingTest : public QObject {
    Q_OBJECT
private:
    FakeBackend plain;
    FakeBackend secure;
    TcpRelay leftOpen; // in front of `secure`
    QTemporaryDir dir;
    QString target;
    std::optional<TrustLocalCertificate> trust;

    FakeBackend &server(int over) { return over == http ? plain : secure; }
    QUrl serve(int over, const FakeReply &reply)
    {
        const QByteArray path = "/framed/" + QByteArray::number(++m_served);
        server(over).route("GET", path, reply);
        QUrl url = server(over).baseUrl().resolved(QUrl(QString::fromLatin1(path)));
        if (over == httpsLeftOpen)
            url.setPort(leftOpen.port());
        return url;
    }
    int m_served = 0;

    void expectOldTargetKept()
    {
        QCOMPARE(readFile(target), QByteArray("old content"));
        QVERIFY(!QFile::exists(target + ".part"));
    }

private slots:
    void initTestCase()
    {
        trust.emplace();
        QVERIFY(plain.start());
        QVERIFY(secure.startTls());
        QVERIFY(leftOpen.start(secure.port()));
    }
    void init()
    {
        plain.clearRequests();
        secure.clearRequests();
        target = dir.filePath("sub/file.bin");
        writeFile(target, "old content");
    }

    void deliversTheFile_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("over");
        QTest::addColumn<QByteArray>("body");
        const QByteArray body = QByteArray("0123456789abcdef").repeated(400);
        const FakeReply untilClose = raw("HTTP/1.1 200 OK\r\nconnection: close\r\n\r\n" + body);
        QTest::newRow("TLS, a body that ends with the session") << untilClose << int(https) << body;
        QTest::newRow("TLS, a body that ends with close_notify alone") << untilClose << int(httpsLeftOpen) << body;
        QTest::newRow("102 and 103 before the answer")
            << raw("HTTP/1.1 102 Processing\r\n\r\n"
                   "HTTP/1.1 103 Early Hints\r\nlink: </style.css>; rel=preload\r\n\r\n"
                   "HTTP/1.1 200 OK\r\ncontent-length: 6400\r\n\r\n"
                   + body)
            << int(http) << body;
        // The connection stays open after the body: only the length tells where it ends.
        FakeReply listed = FakeReply::bytes(body);
        listed.headers.append({QByteArray("content-length"), QByteArray("6400, 6400")});
        QTest::newRow("a length listed twice, the same") << listed << int(http) << body;
        // The connection stays open: without chunks only the length tells where the body ends.
        FakeReply identity = FakeReply::bytes(body);
        identity.headers.append({QByteArray("transfer-encoding"), QByteArray("identity")});
        QTest::newRow("Transfer-Encoding identity beside a length") << identity << int(http) << body;
        FakeReply identityOverTls = identity;
        QTest::newRow("Transfer-Encoding identity, over TLS") << identityOverTls << int(https) << body;
    }
    void deliversTheFile()
    {
        QFETCH(FakeReply, reply);
        QFETCH(int, over);
        QFETCH(QByteArray, body);
        QCOMPARE(fetch(serve(over, reply), target, body), QString());
        QCOMPARE(readFile(target), body);
        QVERIFY(!QFile::exists(target + ".part"));
    }

    // `contains` and `excludes` are matched without regard to case.
    void failsWithAClearText_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("over");
        QTest::addColumn<QByteArray>("intended");
        QTest::addColumn<QString>("contains");
        QTest::addColumn<QString>("excludes");
        QTest::addColumn<int>("attempts");
        const QByteArray body(2048, 'a');
        FakeReply truncated = FakeReply::bytes(body);
        truncated.truncateBody = true; // half the body, then the TLS session and the connection end
        const QString incomplete = "Incomplete download: received 1024 of 2048 bytes.";
        QTest::newRow("TLS, shorter than its length, the session ends")
            << truncated << int(https) << body << incomplete << "timed out" << 3;
        QTest::newRow("TLS, shorter than its length, close_notify alone")
            << truncated << int(httpsLeftOpen) << body << incomplete << "timed out" << 3;
        const QByteArray mebibyte(1024 * 1024, 'm');
        QTest::newRow("a negative length")
            << raw("HTTP/1.1 200 OK\r\ncontent-length: -1\r\n\r\n" + mebibyte) << int(http) << mebibyte << "length"
            << "of -1" << 1;
        // A server that compresses unasked: the bytes are not the manifest's file, and the text says so.
        const QByteArray text = QByteArray("a line of a text file\n").repeated(500);
        FakeReply compressed = FakeReply::bytes(gzip(text));
        compressed.headers.append({QByteArray("content-encoding"), QByteArray("gzip")});
        QTest::newRow("a gzip body not asked for") << compressed << int(http) << text << "does not match"
                                                   << "timed out" << 3;
        // Bytes that do not compress: their gzip form is larger than the file.
        QByteArray noise(4000, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char &byte : noise)
            byte = char(generator.bounded(256));
        FakeReply larger = FakeReply::bytes(gzip(noise));
        larger.headers.append({QByteArray("content-encoding"), QByteArray("gzip")});
        QTest::newRow("a gzip body larger than the file") << larger << int(http) << noise << "Content-Encoding gzip"
                                                          << "timed out" << 3;
        QTest::newRow("a 101 nobody asked for before the answer")
            << raw("HTTP/1.1 101 Switching Protocols\r\nupgrade: h2c\r\n\r\n"
                   "HTTP/1.1 200 OK\r\ncontent-length: 2048\r\n\r\n"
                   + body)
            << int(http) << body << "switched protocols (HTTP 101)"
            << "Failure writing" << 1;
        // One byte every 30 ms: a header line takes longer than the idle limit.
        FakeReply trickle = raw("HTTP/1.1 200 OK\r\nx-padding: " + QByteArray(200, 'p') + "\r\n\r\n" + body);
        trickle.bytesPerChunk = 1;
        trickle.chunkIntervalMs = 30;
        QTest::newRow("head lines slower than the idle limit")
            << trickle << int(http) << body << "no complete header line"
            << "without data" << 3;
        // TLS up, then not one byte of the answer: the handshake's bytes
        // (a session ticket after it) are no trickle of the head.
        FakeReply silent = FakeReply::bytes(body);
        silent.holdUntil = [] { return false; };
        QTest::newRow("TLS, no byte of the answer") << silent << int(https) << body << "without data"
                                                    << "came too slowly" << 3;
    }
    void failsWithAClearText()
    {
        QFETCH(FakeReply, reply);
        QFETCH(int, over);
        QFETCH(QByteArray, intended);
        QFETCH(QString, contains);
        QFETCH(QString, excludes);
        QFETCH(int, attempts);
        const QUrl url = serve(over, reply);
        const QString failure = fetch(url, target, intended);
        QVERIFY2(failure.contains(contains, Qt::CaseInsensitive), qPrintable(failure));
        QVERIFY2(!failure.contains(excludes, Qt::CaseInsensitive), qPrintable(failure));
        expectOldTargetKept();
        const QList<FakeRequest> requests = server(over).requestsTo(url.path().toLatin1());
        QCOMPARE(requests.size(), attempts);
        for (const FakeRequest &request : requests) // nothing the download cannot decode is offered
            QCOMPARE(request.header("accept-encoding"), QByteArray());
    }

    // Bounded by the client, not by the fake's cap (kStreamCap a stream);
    // the budget leaves room for the system's socket buffers.
    void endlessStreamsEndQuickly_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("attempts");
        const QString tooLarge = "The reply from 127.0.0.1 has headers too large to read.";
        QTest::newRow("404 with an endless body") << FakeReply::endlessError(404) << "returned HTTP 404" << 1;
        QTest::newRow("503 with an endless body") << FakeReply::endlessError(503) << "returned HTTP 503" << 3;
        QTest::newRow("endless 100 Continue heads") << FakeReply::endlessInterimHeads() << tooLarge << 1;
        QTest::newRow("endless trailer lines") << FakeReply::endlessTrailers() << tooLarge << 1;
    }
    void endlessStreamsEndQuickly()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(int, attempts);
        const qint64 sentBefore = plain.endlessBodyBytes();
        const QUrl url = serve(http, reply);
        const QString failure = fetch(url, target, QByteArray(1000, 'x'));
        const QString path = url.path();
        if (message.startsWith("returned"))
            message = "Runtime backend request " + path + ' ' + message + ':';
        QVERIFY2(failure.startsWith(message), qPrintable(failure));
        QCOMPARE(plain.requestsTo(path.toLatin1()).size(), attempts);
        const qint64 sent = plain.endlessBodyBytes() - sentBefore;
        QVERIFY2(sent < attempts * 16LL * 1024 * 1024, qPrintable(QString::number(sent)));
        expectOldTargetKept();
    }
};

QTEST_GUILESS_MAIN(DownloadFramingTest)
#include "test_download_framing.moc"
