// A page's snack bar: the launcher's bar, centred above the gap it was given,
// following the page as it resizes, in the error look when asked.
#include "ui/widgets/page_snack.h"

#include <QTest>

using namespace velmoro;

class SnackBarTest : public QObject {
    Q_OBJECT

private slots:
    void pageSnackKeepsItsPlaceAsThePageResizes()
    {
        QWidget page;
        page.resize(700, 400);
        PageSnack snack(&page, QStringLiteral("page_snack"));
        page.show();
        QCOMPARE(snack.shownText(), QString());

        snack.showFor(QStringLiteral("Saved."), 60000, 50);
        QCOMPARE(snack.shownText(), QStringLiteral("Saved."));
        QCOMPARE(snack.width(), SnackBar::maxWidth);
        QCOMPARE(snack.geometry().bottom(), 400 - 50 - 1);
        QCOMPARE(snack.geometry().center().x(), page.rect().center().x());

        // Narrower than the bar: 16 px clear of each side, still above the gap.
        page.resize(300, 500);
        QTRY_COMPARE(snack.width(), 300 - 32);
        QCOMPARE(snack.x(), 16);
        QCOMPARE(snack.geometry().bottom(), 500 - 50 - 1);
    }

    void errorSnackIsRed()
    {
        QWidget page;
        page.resize(400, 300);
        PageSnack plain(&page, QStringLiteral("plain_snack"));
        PageSnack error(&page, QStringLiteral("error_snack"), true);
        plain.showFor(QStringLiteral("Done."), 60000);
        error.showFor(QStringLiteral("Failed."), 60000);
        const QColor plainFill = plain.grab().toImage().pixelColor(4, plain.height() / 2);
        const QColor errorFill = error.grab().toImage().pixelColor(4, error.height() / 2);
        QVERIFY(errorFill.red() > 200 && errorFill.green() < 100);
        QVERIFY(plainFill.red() < 80 && plainFill.green() < 80);
    }
};

QTEST_MAIN(SnackBarTest)
#include "test_snack_bar.moc"
