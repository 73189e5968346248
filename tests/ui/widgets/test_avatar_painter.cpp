// The avatar's letter and its painting: one rule for every screen, whole
// graphemes only, the blank name's stand-in chosen by the screen, and the
// picture cropped into the avatar's shape.
#include "ui/widgets/avatar_painter.h"

#include <QPainter>
#include <QTest>

using namespace velmoro;

class AvatarPainterTest : public QObject {
    Q_OBJECT

private slots:
    void initialIsTheFirstWholeGrapheme_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("empty") << QString() << "?";
        QTest::newRow("blank") << "  \t"
                               << "?";
        QTest::newRow("leading space") << " ann"
                                       << "A";
        QTest::newRow("precomposed accent") << QString::fromUtf8("éva") << QString::fromUtf8("É");
        QTest::newRow("combining mark kept") << QString::fromUtf8("e\xCC\x81va") << QString::fromUtf8("E\xCC\x81");
        QTest::newRow("emoji: both surrogates")
            << QString::fromUtf8("\xF0\x9F\x91\xBEx") << QString::fromUtf8("\xF0\x9F\x91\xBE");
        QTest::newRow("CJK extension B") << QString::fromUtf8("\xF0\xA0\x80\x80\xE5\xAD\x90")
                                         << QString::fromUtf8("\xF0\xA0\x80\x80");
        // Deseret small long I: upper-casing must see the whole pair.
        QTest::newRow("cased letter outside the BMP")
            << QString::fromUtf8("\xF0\x90\x90\xA8z") << QString::fromUtf8("\xF0\x90\x90\x80");
        QTest::newRow("flag: four code units") << QString::fromUtf8("\xF0\x9F\x87\xBA\xF0\x9F\x87\xA6 team")
                                               << QString::fromUtf8("\xF0\x9F\x87\xBA\xF0\x9F\x87\xA6");
    }
    void initialIsTheFirstWholeGrapheme()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(initialOf(name), initial);
        // A screen that shows nothing for a blank name says so; a letter stays a letter.
        QCOMPARE(initialOf(name, QString()), initial == u'?' ? QString() : initial);
    }

    // The picture covers the shape and nothing outside it; without one the fill shows.
    void pictureIsCroppedToTheShape()
    {
        QImage wide(40, 20, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        const AvatarLook circle{Qt::blue, Qt::white, QFont(), -1};
        const AvatarLook square{Qt::blue, Qt::white, QFont(), 0};
        const auto paint = [](const AvatarLook &look, const QImage &picture) {
            QImage canvas(32, 32, QImage::Format_ARGB32);
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            paintAvatar(painter, QRectF(0, 0, 32, 32), look, QStringLiteral("A"), picture);
            return canvas;
        };

        const QImage round = paint(circle, wide);
        QCOMPARE(round.pixelColor(16, 2), QColor(Qt::red));
        QCOMPARE(round.pixelColor(16, 29), QColor(Qt::red));
        QCOMPARE(round.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(paint(square, wide).pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(paint(circle, QImage()).pixelColor(4, 16), QColor(Qt::blue));
    }
};

QTEST_MAIN(AvatarPainterTest)
#include "test_avatar_painter.moc"
