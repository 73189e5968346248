// The launcher's drop-down list: where it opens beside the screen's edges, and
// the combo box that uses it.
#include "ui/widgets/launcher_list_popup.h"

#include <QApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace velmoro;

// Checks the placement arithmetic on plain rectangles, with no window, and then drives a real
// combo box by keys to see that it opens, cancels and chooses through the list.
class LauncherListPopupTest : public QObject {
    Q_OBJECT
private slots:
    // An 800 x 600 screen (560 high with a panel at the bottom in one row);
    // a list of fourteen rows is 684 high, one of three 156.
    void placement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("whole");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 800, 600);
        // Both heights fit 48 a row plus 12: 14 * 48 + 12 = 684 and 3 * 48 + 12 = 156. One row is
        // then 60, the minimum passed to placement().
        const QSize tall(200, 684);
        const QSize small(200, 156);
        // The list starts 2 below the anchor: 100 + 30 + 2 = 132.
        QTest::newRow("fits below") << QRect(100, 100, 120, 30) << small << screen << QRect(100, 132, 200, 156);
        // Room below is 600 - 82 = 518 against 48 above, so the list opens below and is cut to
        // 518.
        QTest::newRow("more room below: cut there")
            << QRect(100, 50, 120, 30) << tall << screen << QRect(100, 82, 200, 518);
        QTest::newRow("more room above: opens above")
            << QRect(100, 500, 120, 30) << tall << screen << QRect(100, 0, 200, 498);
        // Below there is 600 - 532 = 68, too little for 156, so the list ends 2 above the anchor:
        // 500 - 2 - 156 = 342.
        QTest::newRow("short list near the bottom: above, whole")
            << QRect(100, 500, 120, 30) << small << screen << QRect(100, 342, 200, 156);
        QTest::newRow("top-left corner, partly off the screen")
            << QRect(-20, -10, 100, 30) << tall << screen << QRect(0, 22, 200, 578);
        // Starting at 750, a width of 200 would end at 950, so the left edge moves to 800 - 200 =
        // 600.
        QTest::newRow("top-right corner: moved left")
            << QRect(750, 0, 100, 30) << tall << screen << QRect(600, 32, 200, 568);
        QTest::newRow("bottom-left corner") << QRect(0, 570, 100, 30) << tall << screen << QRect(0, 0, 200, 568);
        QTest::newRow("bottom-right corner: above and moved left")
            << QRect(700, 570, 100, 30) << tall << screen << QRect(600, 0, 200, 568);
        QTest::newRow("over the panel at the bottom")
            << QRect(100, 520, 120, 30) << tall << QRect(0, 0, 800, 560) << QRect(100, 0, 200, 518);
        // The anchor fills the height, so the minimum of 60 wins and the list covers the anchor's
        // lower end: 600 - 60 = 540.
        QTest::newRow("no room either side: one row kept on the screen")
            << QRect(100, 0, 100, 600) << tall << screen << QRect(100, 540, 200, 60);
        QTest::newRow("wider than the screen")
            << QRect(100, 100, 120, 30) << QSize(900, 156) << screen << QRect(0, 132, 800, 156);
        // The limits are the second screen's own: its right edge is 1920 + 1280 = 3200, so x is
        // 3000, and y is 1000 - 2 - 684 = 314.
        QTest::newRow("second screen to the right")
            << QRect(3100, 1000, 120, 30) << tall << QRect(1920, 0, 1280, 1024) << QRect(3000, 314, 200, 684);
    }
    void placement()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, whole);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QRect placed = list_popup::placement(anchor, whole, available, 60);
        QCOMPARE(placed, expected);
        QVERIFY(available.contains(placed));
    }

    // By keys: Space opens the launcher's list on the value in use; Down and
    // Enter choose the next one as a toolkit list would, and the focus is back
    // on the combo box. Escape closes it without a choice.
    void comboBoxChoosesThroughTheList()
    {
        QWidget window;
        auto *combo = new LauncherComboBox(&window);
        // Text and data differ in case, so the final check on "three" proves that the item's data
        // was read and not its label.
        for (const char *text : {"one", "two", "three"})
            combo->addItem(QString::fromLatin1(text).toUpper(), QString::fromLatin1(text));
        // Row 1 rather than 0, so that a list opening on its first row by default would be caught.
        combo->setCurrentIndex(1);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        combo->setFocus();
        QSignalSpy activated(combo, &QComboBox::activated);

        QTest::keyClick(combo, Qt::Key_Space);
        // Kept for the second opening as well, so the combo box has to reuse the same popup.
        LauncherListPopup *popup = combo->popup();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), popup);
        QCOMPARE(popup->count(), 3);
        QCOMPARE(popup->markedRow(), 1);
        QCOMPARE(popup->list()->currentRow(), 1);
        QVERIFY(popup->geometry().top() >= combo->mapToGlobal(QPoint(0, combo->height())).y());
        // Goes to the focused widget, because the open list and not the combo box receives the
        // keys.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(activated.count(), 0);
        QCOMPARE(combo->currentIndex(), 1);

        QTest::keyClick(combo, Qt::Key_Space);
        QTRY_VERIFY(popup->isVisible());
        // Down moves from row 1 to row 2 and Return takes it, so the signal carries 2. The count
        // of one also covers the earlier Escape, which must have added nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toInt(), 2);
        QCOMPARE(combo->currentData().toString(), QStringLiteral("three"));
        QTRY_COMPARE(QApplication::focusWidget(), combo);
    }
};

QTEST_MAIN(LauncherListPopupTest)
#include "test_launcher_list_popup.moc"
