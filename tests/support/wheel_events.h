#pragma once
// A mouse wheel turned over a widget, as the player turns it: one event per
// notch at the widget's centre, each handled before the next.
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>

namespace velmoro::testing {

// Positive notches turn away from the player (a list scrolls up), negative ones towards.
inline void turnWheel(QWidget *widget, int notches)
{
    const QPoint at = widget->rect().center();
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        QCoreApplication::processEvents();
    }
}

} // namespace velmoro::testing
