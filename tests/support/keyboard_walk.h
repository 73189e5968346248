#pragma once
// Keyboard walks for widget tests: Tab pressed where the focus is now.
//
//   QVERIFY(tabTo(button, &window));             // Tab until the button has the focus
//   QWidget *next = tabOnce(&window);             // one Tab; the widget that has it then
//   QVERIFY(ringGoesRound(focusRingRect(&window), button)); // the ring outside the button
//   QTRY_VERIFY(leftEdge(field) == plainEdge);              // and no focus border of its own

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace velmoro::testing {

// One Tab on the focused widget (on `start` while none has the focus); the new focus widget.
inline QWidget *tabOnce(QWidget *start)
{
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : start, Qt::Key_Tab);
    return QApplication::focusWidget();
}

// Tab until `target` has the focus, at most `presses` times; true when it got there.
inline bool tabTo(QWidget *target, QWidget *start, int presses = 20)
{
    for (int i = 0; i < presses && QApplication::focusWidget() != target; ++i)
        tabOnce(start);
    return target->hasFocus();
}

// Where the focus ring is drawn now in `window`, in global coordinates; empty when none shows.
inline QRect focusRingRect(QWidget *window)
{
    for (QWidget *ring : window->findChildren<QWidget *>(QStringLiteral("focus_ring")))
        if (ring->isVisible())
            return {ring->mapToGlobal(QPoint(0, 0)), ring->size()};
    return {};
}

// Whether `ring` goes round `control` from outside, clear of its edges.
inline bool ringGoesRound(const QRect &ring, const QWidget *control)
{
    const QRect box(control->mapToGlobal(QPoint(0, 0)), control->size());
    return ring.contains(box.adjusted(-2, -2, 2, 2));
}

// The middle of `widget`'s left edge as drawn, where a field draws its own
// focus border: the same with the ring up as unfocused when the ring is the one mark.
inline QImage leftEdge(QWidget *widget)
{
    const QImage picture = widget->grab().toImage();
    return picture.copy(0, picture.height() / 2 - 4, 2, 8);
}

} // namespace velmoro::testing
