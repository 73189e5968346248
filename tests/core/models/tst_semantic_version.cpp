#include "test_registry.h"

#include "core/utils/semantic_version.h"

#include <QTest>

class SemanticVersionTest : public QObject {
    Q_OBJECT

private slots:
    void older_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("older");
        QTest::newRow("numeric not textual") << "1.2"
                                             << "1.10" << true;
        QTest::newRow("numeric reverse") << "1.10"
                                         << "1.2" << false;
        QTest::newRow("missing part is zero") << "1.2"
                                              << "1.2.0" << false;
        QTest::newRow("longer newer") << "1.2.0.1"
                                      << "1.2" << false;
        QTest::newRow("shorter older") << "1.2"
                                       << "1.2.0.1" << true;
        QTest::newRow("empty a") << ""
                                 << "1.0" << true;
        QTest::newRow("empty b") << "1.0"
                                 << "" << false;
        QTest::newRow("blank b") << "1.0"
                                 << "   " << false;
        QTest::newRow("both empty") << ""
                                    << "" << false;
        QTest::newRow("equal") << "1.0"
                               << "1.0" << false;
        QTest::newRow("trimmed equal") << " 1.0 "
                                       << "1.0" << false;
        QTest::newRow("suffix on a") << "1.0-beta"
                                     << "1.0" << true;
        QTest::newRow("suffix on b") << "2.0"
                                     << "1.0-beta" << true;
        QTest::newRow("same non-numeric") << "1.0-beta"
                                          << "1.0-beta" << false;
        QTest::newRow("empty part") << "1..2"
                                    << "1.2" << true;
        QTest::newRow("negative part") << "1.-1"
                                       << "1.0" << true;
        QTest::newRow("leading zeros") << "1.02"
                                       << "1.2" << false;
        QTest::newRow("beyond 64 bits") << "1.99999999999999999999"
                                        << "1.2" << true;
    }
    void older()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, older);
        QCOMPARE(velmoro::isSemanticVersionOlder(a, b), older);
    }
};

VELMORO_REGISTER_TEST(SemanticVersionTest);
#include "tst_semantic_version.moc"
