// Bounded file reads: everything up to the bound, one byte past it for a file
// that is too large.
#include "core/utils/bounded_read.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;

// Reading one byte past the bound lets a caller tell a file that just fits from one that is too
// large, without loading the rest.
class BoundedReadTest : public QObject {
    Q_OBJECT

private slots:
    void readsUpToOnePastTheBound_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << 0 << 10 << 0;
        QTest::newRow("small") << 3 << 10 << 3;
        QTest::newRow("at the bound") << 10 << 10 << 10;
        // The same result as for 5000 bytes: 11 only says "more than 10", not the real size.
        QTest::newRow("one over") << 11 << 10 << 11;
        QTest::newRow("far over") << 5000 << 10 << 11;
        // A large file below its bound must still come back whole.
        QTest::newRow("large file, large bound") << 300000 << 1048576 << 300000;
    }
    void readsUpToOnePastTheBound()
    {
        QFETCH(int, fileSize);
        QFETCH(int, limit);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QByteArray content(fileSize, 'x');
        QFile file(dir.filePath("f"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Closing first writes out the buffered data, and reopening starts the read at the
        // beginning.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = readAtMost(file, limit);
        QCOMPARE(bytes.size(), expected);
        QCOMPARE(bytes, content.left(expected));
    }
};

QTEST_GUILESS_MAIN(BoundedReadTest)
#include "test_bounded_read.moc"
