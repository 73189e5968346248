#pragma once
// Keyboard walks for widget tests: Tab pressed where the focus is now.
//
//   QVERIFY(tabTo(button, &window));             // Tab until the button has the focus
//   QWidget *next = tabOnce(&window);             // one Tab; the widget that has it then

#include <QApplication>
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

} // namespace velmoro::testing
