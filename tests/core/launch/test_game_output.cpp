// Output capture of the game: decoding, line splitting, caps and redaction.
#include "core/launch/game_output_capture.h"

#include <QTest>

using namespace velmoro;

// Qt Test runs each private slot as a test of its own and feeds a slot such as redaction from the
// rows of the slot named redaction_data. The capture is driven by any number of feeds and then one
// finish.
class GameOutputTest : public QObject {
    Q_OBJECT

private slots:
    void splitsLinesAcrossChunks_data();
    void splitsLinesAcrossChunks();
    void capsCapturedOutputButForwardsEveryLine();
    void redactsCapturedLines();
    void redaction_data();
    void redaction();
    void joinsStreamsErrorFirst();
};

void GameOutputTest::splitsLinesAcrossChunks_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("lines");

    // Each of these letters takes two bytes in UTF-8. Cutting the 12 bytes after 3 leaves one
    // whole letter and half of the next, so the decoder must keep the odd byte for the following
    // chunk.
    const QByteArray cyrillic = QStringLiteral("Привет").toUtf8();
    QTest::newRow("utf-8 split inside a character")
        << QList<QByteArray>{cyrillic.left(3), cyrillic.mid(3) + "\n"} << QStringList{QStringLiteral("Привет")};
    // A line feed that opens a chunk still belongs to the carriage return that ended the last one.
    // Counted separately it would add an empty line between one and two.
    QTest::newRow("cr lf split across chunks") << QList<QByteArray>{"one\r", "\ntwo\n"} << QStringList{"one", "two"};
    QTest::newRow("lone cr and lf, empty line kept")
        << QList<QByteArray>{"a\rb\n\nc\r\n"} << QStringList{"a", "b", "", "c"};
    // No break follows the text, so it is finish() that has to hand out "last".
    QTest::newRow("unterminated last line") << QList<QByteArray>{"first\nla", "st"} << QStringList{"first", "last"};
    // The byte 0xff occurs nowhere in valid UTF-8. It costs one replacement character and the text
    // around it stays.
    QTest::newRow("malformed bytes become replacement characters")
        << QList<QByteArray>{QByteArray("bad \xff byte\n")} << QStringList{QStringLiteral("bad \uFFFD byte")};
    // 0xd0 opens a two-byte character that the line feed cannot complete. The replacement goes to
    // the line before the break, and the break still counts.
    QTest::newRow("broken character before a line break in the next chunk")
        << QList<QByteArray>{QByteArray("a\xd0"), "\nb\n"} << QStringList{QStringLiteral("a\uFFFD"), "b"};
    QTest::newRow("stream ends inside a character")
        << QList<QByteArray>{QByteArray("cut \xd0")} << QStringList{QStringLiteral("cut \uFFFD")};
}

void GameOutputTest::splitsLinesAcrossChunks()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, lines);
    QStringList seen;
    GameOutputCapture capture([&](const QString &line) { seen << line; });
    for (const QByteArray &chunk : chunks)
        capture.feed(chunk);
    capture.finish();
    QCOMPARE(seen, lines);
    // The captured text ends every line with a line feed, even a last line that came without one.
    QCOMPARE(capture.captured(), lines.join('\n') + '\n');
}

void GameOutputTest::capsCapturedOutputButForwardsEveryLine()
{
    qsizetype forwarded = 0;
    GameOutputCapture capture([&](const QString &line) { forwarded += line.size(); });
    // A line counts 149 characters when forwarded, 14900 for the hundred, but 150 when captured
    // with its break. 26 lines fill 3900 of the 4000, and the next gives only its first 100
    // characters.
    const QByteArray line = QByteArray(149, 'x') + '\n';
    for (int i = 0; i < 100; ++i)
        capture.feed(line);
    capture.finish();
    QCOMPARE(forwarded, 14900);
    QCOMPARE(capture.captured().size(), 4000);
    QVERIFY(capture.captured().endsWith(QStringLiteral("xxxx"))); // the crossing line is cut at the cap
}

void GameOutputTest::redactsCapturedLines()
{
    QStringList seen;
    GameOutputCapture capture([&](const QString &line) { seen << line; });
    // The secret is cut between two chunks, so redaction has to wait for the whole line. The
    // forwarded line is masked as well as the captured text.
    capture.feed("--velmoroToken se");
    capture.feed("cret123 ok\n");
    capture.finish();
    QCOMPARE(seen, QStringList{"--velmoroToken [REDACTED] ok"});
    QVERIFY(!capture.captured().contains("secret"));
}

void GameOutputTest::redaction_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // A session id takes the rest of the line with it, the blank and "(x)" included.
    QTest::newRow("session id") << "[main] Session ID is: abc:def-123 (x)"
                                << "[main] Session ID is: [REDACTED]";
    QTest::newRow("session id without colon") << "session id is   token-x"
                                              << "session id is   [REDACTED]";
    QTest::newRow("json access token") << R"({"accessToken": "a.b.c", "user": 1})"
                                       << R"({"accessToken": "[REDACTED]", "user": 1})";
    // The escaped quote does not close the value. Stopping there would leave the end of the token
    // readable.
    QTest::newRow("json token with escaped quote") << R"({"TOKEN":"a\"b"})"
                                                   << R"({"TOKEN":"[REDACTED]"})";
    QTest::newRow("option with blank") << "--velmoroToken abc123 --x"
                                       << "--velmoroToken [REDACTED] --x";
    QTest::newRow("key value pairs") << "accessToken=abc,token:def}"
                                     << "accessToken=[REDACTED],token:[REDACTED]}";
    // The closing bracket ends the value and is kept, which is why two brackets follow each other
    // in the result.
    QTest::newRow("tail of a longer word") << "mytoken = zzz]"
                                           << "mytoken = [REDACTED]]";
    // A blank after the word is enough to make the next word its value, so ordinary prose is
    // masked too.
    QTest::newRow("broad rule") << "Invalid token received"
                                << "Invalid token [REDACTED]";
    QTest::newRow("word inside a word is no key") << "tokenizer ready"
                                                  << "tokenizer ready";
    QTest::newRow("plain line") << "Loading world 3/5"
                                << "Loading world 3/5";
}

void GameOutputTest::redaction()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(redactSensitiveOutput(line), expected);
}

void GameOutputTest::joinsStreamsErrorFirst()
{
    QCOMPARE(joinLaunchOutput(" out \n", "\n err "), QStringLiteral("err\nout"));
    // A part that is blank after trimming adds no line break.
    QCOMPARE(joinLaunchOutput("out", "  "), QStringLiteral("out"));
    QCOMPARE(joinLaunchOutput("", "err"), QStringLiteral("err"));
    QCOMPARE(joinLaunchOutput(" ", ""), QString());
}

QTEST_GUILESS_MAIN(GameOutputTest)
#include "test_game_output.moc"
