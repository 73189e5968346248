// A page's snack bar: the launcher's bar, centred above the gap it was given,
// following the page as it resizes, in the error look when asked; the
// shell's message notices as one bounded line.
#include "core/utils/shown_text.h"
#include "ui/widgets/page_snack.h"
#include "ui/widgets/snack_bar_queue.h"

#include <QLabel>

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

    // A message notice carries what another player wrote: however long, it is
    // one bounded line elided to the bar. The launcher's own texts still wrap.
    void aMessageNoticeIsOneBoundedLine()
    {
        QWidget shell;
        shell.resize(1000, 700);
        ShellSnackBars bars(&shell);
        shell.show();
        const QString huge = QStringLiteral("mira: ") + QString("lanterns\nand ropes ").repeated(400000);
        bars.enqueueMessage({.text = huge, .actionText = QStringLiteral("Open"), .open = [] {}}, 5000);
        auto *label = bars.findChild<QLabel *>(bars.objectName() + QStringLiteral("_text"));
        QVERIFY(label);
        QCOMPARE(bars.shownText(), huge);
        QTRY_VERIFY(label->width() > 0 && label->text().endsWith(QString::fromUtf8("…")));
        QVERIFY(label->text().size() <= shown_text::kMaxLine);
        QVERIFY(!label->text().contains('\n'));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        QVERIFY(bars.width() <= SnackBar::maxWidth);
        QVERIFY(bars.height() < 2 * label->fontMetrics().height() + 24);

        bars.dismiss();
        const QString notice = QStringLiteral("Saved. ").repeated(30);
        bars.enqueue(notice, false, 5000);
        QCOMPARE(label->text(), notice);
        QTRY_VERIFY(bars.height() > 2 * label->fontMetrics().height() + 24);
    }
};

QTEST_MAIN(SnackBarTest)
#include "test_snack_bar.moc"
