// A reply's body handed to a reader on another thread as it arrives: the
// reader meets the end the writer gives, UTF-8 is checked across pieces, and
// a streamed request through the request helper gives its whole body to a
// slow reader.
#include "await_task.h"
#include "core/net/json_request.h"
#include "core/net/reply_pipe.h"
#include "fake_backend.h"

#include <QTest>
#include <QThread>

#include <iterator>
#include <string>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;

namespace {

// Reads the whole stream on a thread of its own, `pauseMs` after each piece it takes.
class PipeReader : public QThread {
public:
    // With a pauseEveryBytes above 0 the thread sleeps 200 microseconds whenever the text reaches
    // a multiple of that many bytes; 0 reads without a pause. The pipe is held by reference and
    // must outlive the running thread.
    explicit PipeReader(ReplyPipe &pipe, int pauseEveryBytes = 0)
        : m_pipe(pipe)
        , m_pauseEveryBytes(pauseEveryBytes)
    {}
    // Filled by the reader's thread without a lock, so the tests look at it after wait() has
    // returned true.
    std::string text;

protected:
    void run() override
    {
        std::istream &in = m_pipe.stream();
        char c = 0;
        // get() hands over blanks and line ends too, which >> would skip. The loop ends when the
        // stream reports its end or a failure.
        while (in.get(c)) {
            text.push_back(c);
            if (m_pauseEveryBytes > 0 && text.size() % m_pauseEveryBytes == 0)
                QThread::usleep(200);
        }
    }

private:
    ReplyPipe &m_pipe;
    int m_pauseEveryBytes;
};

} // namespace

class ReplyPipeTest : public QObject {
    Q_OBJECT
private slots:
    void theReaderMeetsTheEndItIsGiven_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::newRow("finished") << false;
        QTest::newRow("failed") << true;
    }
    void theReaderMeetsTheEndItIsGiven()
    {
        QFETCH(bool, broken);
        ReplyPipe pipe;
        pipe.write("{\"a\":");
        pipe.write("[1,2]}");
        PipeReader reader(pipe);
        // fail() comes before the reader starts, and the expected text is empty: the pieces
        // already written are no longer handed out. finish() comes after the start, so the reader
        // may already be waiting for more when the end arrives.
        if (broken)
            pipe.fail();
        reader.start();
        if (!broken)
            pipe.finish();
        QVERIFY(reader.wait(10000));
        QCOMPARE(QByteArray::fromStdString(reader.text), broken ? QByteArray() : QByteArray("{\"a\":[1,2]}"));
        QCOMPARE(pipe.failed(), broken);
        QVERIFY(!pipe.invalidUtf8());
    }

    void utf8IsCheckedAcrossPieces_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<bool>("valid");
        // E2 82 AC is the euro sign, cut after its first byte, and F0 9F 98 80 is U+1F600, cut in
        // half. In the rows below, ED A0 80 would be U+D800, C0 AF is "/" in two bytes, and F4 90
        // 80 80 would be U+110000.
        QTest::newRow("a character split between pieces")
            << QByteArrayList{"\"\xE2", "\x82\xAC\xF0\x9F", "\x98\x80\""} << true;
        QTest::newRow("a surrogate") << QByteArrayList{"\"\xED\xA0", "\x80\""} << false;
        QTest::newRow("an overlong form") << QByteArrayList{"\"\xC0\xAF\""} << false;
        QTest::newRow("past U+10FFFF") << QByteArrayList{"\"\xF4\x90\x80\x80\""} << false;
        QTest::newRow("cut short at the end") << QByteArrayList{"\"ok\"\xE2\x82"} << false;
    }
    void utf8IsCheckedAcrossPieces()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(bool, valid);
        ReplyPipe pipe;
        for (const QByteArray &piece : pieces)
            pipe.write(piece);
        // The last row ends in the middle of a character. Until the end is given, a further piece
        // could still complete it.
        pipe.finish();
        PipeReader reader(pipe);
        reader.start();
        QVERIFY(reader.wait(10000));
        QCOMPARE(pipe.invalidUtf8(), !valid);
        // For invalid input just the flag is checked; how much text the reader received before
        // that is left open.
        if (valid)
            QCOMPARE(QByteArray::fromStdString(reader.text), pieces.join());
    }

    // A long body read slowly: it all arrives, in order, and the reply itself holds none.
    void aStreamedBodyReachesASlowReader()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        QByteArray body = "[";
        // The array holds the strings "0", "1", "2" and so on until it passes 8 MiB. As the
        // elements differ, a lost or swapped piece changes the text.
        for (int i = 0; body.size() < 8 * 1024 * 1024; ++i)
            body += (i ? ",\"" : "\"") + QByteArray::number(i) + "\"";
        body += "]";
        backend.route("POST", "/long", FakeReply::text(body, 200, "application/json"));
        JsonRequestClient client(backend.baseUrl(), std::chrono::seconds(30));
        auto pipe = std::make_shared<ReplyPipe>();
        // A pause at each 4096 bytes means about 2048 pauses over 8 MiB, at least 0.4 seconds in
        // all and well inside the client's 30.
        PipeReader reader(*pipe, 4096);
        // The reader runs before the request is awaited, because this thread is then busy with the
        // request and nothing else would empty the pipe.
        reader.start();
        const HttpReply reply = awaitTask(client.postJsonStreamed("/long", nlohmann::ordered_json::object(), pipe));
        QVERIFY(reader.wait(60000));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body.isEmpty());
        QCOMPARE(qsizetype(reader.text.size()), body.size());
        QVERIFY(QByteArray::fromStdString(reader.text) == body);
    }
};

QTEST_GUILESS_MAIN(ReplyPipeTest)
#include "test_reply_pipe.moc"
