// The sign-in kit: the page frame's breakpoint with its picture and paddings,
// the brand panel's title and subtitle, the button's loading and inert states.
#include "ui/theme/launcher_artwork.h"
#include "ui/widgets/auth_form_widgets.h"
#include "ui/widgets/auth_scaffold.h"

#include <QLabel>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace velmoro;

class AuthKitTest : public QObject {
    Q_OBJECT
private slots:
    // First, while no picture is loaded yet: threads asking at once for the
    // backdrop and the logo get one load of each, never a second copy.
    void picturesLoadOnceUnderConcurrentAsks()
    {
        QVERIFY(!artwork::isImageLoaded(artwork::authBackground));
        QList<QFuture<QImage>> asks;
        for (int i = 0; i < 8; ++i)
            asks.append(
                QtConcurrent::run([i] { return artwork::image(i % 2 ? artwork::logo : artwork::authBackground); }));
        const QImage backdrop = artwork::image(artwork::authBackground);
        const QImage logo = artwork::image(artwork::logo);
        QVERIFY(!backdrop.isNull() && !logo.isNull());
        for (int i = 0; i < asks.size(); ++i)
            QCOMPARE(asks[i].result().cacheKey(), (i % 2 ? logo : backdrop).cacheKey());
        QVERIFY(artwork::image(QStringLiteral("assets/images/none.png")).isNull());
    }

    void breakpoint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QMargins>("padding");
        const QMargins wide(48, 40, 48, 40);
        const QMargins compact(20, 24, 20, 24);
        QTest::newRow("exactly 920") << 920 << artwork::authBackground << wide;
        QTest::newRow("919") << 919 << artwork::authBackgroundSmall << compact;
        QTest::newRow("1440") << 1440 << artwork::authBackground << wide;
        QTest::newRow("360") << 360 << artwork::authBackgroundSmall << compact;
    }
    void breakpoint()
    {
        QFETCH(int, width);
        QFETCH(QString, picture);
        QFETCH(QMargins, padding);
        auto *form = new QWidget;
        form->setMinimumHeight(120);
        AuthScaffold page(form);
        page.resize(width, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.backgroundAsset(), picture);
        QCOMPARE(page.contentPadding(), padding);
        QVERIFY(!artwork::image(picture).isNull());
        // The column is at most 430 wide and centred; the form takes its full width.
        const int room = width - padding.left() - padding.right();
        QCOMPARE(form->width(), qMin(room, AuthScaffold::columnMaxWidth));
        const QPoint left = form->mapTo(&page, QPoint(0, 0));
        QVERIFY(qAbs(left.x() - (width - form->width()) / 2) <= 1);
    }

    // The painted pictures come back from the user's cache pixel for pixel;
    // a damaged or foreign file reads as missing, so the picture is painted anew.
    void storedArtwork()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("cache/logo"));
        const QImage painted = artwork::image(artwork::logo);
        QVERIFY(artwork::writeStoredArtwork(file, painted));
        const QImage expected = painted.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(artwork::readStoredArtwork(file), expected);

        // A picture read back keeps its pixels when the file is written anew
        // or removed, and painting on it leaves the file alone.
        QImage kept = artwork::readStoredArtwork(file);
        QVERIFY(artwork::writeStoredArtwork(file, QImage(expected.size(), QImage::Format_ARGB32_Premultiplied)));
        QCOMPARE(kept, expected);
        QFile::remove(file);
        QCOMPARE(kept, expected);
        QVERIFY(artwork::writeStoredArtwork(file, painted));
        QImage painted2 = artwork::readStoredArtwork(file);
        QPainter(&painted2).fillRect(0, 0, 4, 4, Qt::red);
        QCOMPARE(painted2.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(artwork::readStoredArtwork(file), expected);

        // Another program cutting the file short after the read changes nothing
        // of the picture: painting it still reads every pixel.
        QImage read = artwork::readStoredArtwork(file);
        QVERIFY(QFile(file).resize(16));
        QImage canvas(expected.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter(&canvas).drawImage(0, 0, read);
        QCOMPARE(read, expected);
        QVERIFY(artwork::writeStoredArtwork(file, painted));

        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray whole = stored.readAll();
        stored.close();
        const auto damaged = [&](const QByteArray &bytes) {
            QSaveFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.commit();
            return artwork::readStoredArtwork(file).isNull();
        };
        QVERIFY(damaged(whole.left(whole.size() - 1)));                   // cut short
        QVERIFY(damaged(whole + "x"));                                    // trailing bytes
        QVERIFY(damaged(QByteArray("\x89PNG\r\n\x1a\n") + whole.mid(8))); // an older picture format
        QByteArray huge = whole;
        const quint32 side = 100000;
        memcpy(huge.data() + 8, &side, sizeof side);
        QVERIFY(damaged(huge)); // absurd size
        QVERIFY(artwork::readStoredArtwork(folder.filePath(QStringLiteral("missing"))).isNull());
    }

    void brandPanel()
    {
        AuthScaffold page(new QWidget);
        page.resize(430, 600);
        page.show();
        page.setSubtitle(QStringLiteral("   "));
        QVERIFY(!page.brandPanel()->showsSubtitle());
        page.setSubtitle(QStringLiteral("You need your own account to play."));
        QVERIFY(page.brandPanel()->showsSubtitle());
        QCOMPARE(page.brandPanel()->subtitleLabel()->textFormat(), Qt::PlainText);
        page.setTitle(QString(QStringLiteral("A very long title that wraps ")).repeated(6));
        QCoreApplication::processEvents();
        const QStringList lines = page.brandPanel()->titleLabel()->visibleLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
    }

    void buttonStates()
    {
        AuthGradientButton button(QStringLiteral("login_submit_button"));
        button.resize(430, 60);
        button.show();
        int presses = 0;
        button.click(); // no callback: inert
        QCOMPARE(presses, 0);
        button.setOnPressed([&] { ++presses; });
        button.click();
        QCOMPARE(presses, 1);
        button.setLoading(true);
        QVERIFY(button.findChild<AuthLoadingIcon *>());
        button.setOnPressed({});
        button.click();
        QCOMPARE(presses, 1);
        button.setLoading(false);
        QVERIFY(!button.findChild<AuthLoadingIcon *>());
        QCOMPARE(button.height(), 60);
    }

    void loadingIconTurns()
    {
        AuthLoadingIcon icon;
        icon.show();
        const qreal start = icon.angle();
        QTRY_VERIFY(qAbs(icon.angle() - start) > 10);
        QCOMPARE(icon.size(), QSize(40, 40));
    }
};

QTEST_MAIN(AuthKitTest)
#include "test_auth_kit.moc"
