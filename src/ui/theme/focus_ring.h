#pragma once
// The keyboard focus ring, one look for every control. Once the player moves
// by keyboard (Tab, Shift+Tab or an arrow key) the ring is drawn over the
// control that holds the focus; a mouse press hides it until the next such key.
// The same place makes Enter and Return act on a focused button as Space does.
//
//   theme::installFocusRing();               // once; applyLauncherTheme does it
//   theme::setFocusRingRadius(button, 30);   // a round control
//   if (theme::isActivationKey(*event))      // a tappable widget of its own
//       m_onTap();

#include <QtGlobal>

class QKeyEvent;
class QPainter;
class QRectF;
class QWidget;

namespace velmoro::theme {

// Installs the ring, the Enter rule and the focus moves (focus_moves.h) for
// the whole application; later calls do nothing.
void installFocusRing();

// The widget the ring is drawn over now, or null.
QWidget *focusRingTarget();
// Whether the ring is drawn over `widget` now.
bool focusRingShown(const QWidget *widget);

// The corner radius the ring follows on `widget` (by default 8, at most half its height).
void setFocusRingRadius(QWidget *widget, qreal radius);
// A list that marks its current row itself: no ring over the whole list,
// which is repainted when the ring comes and goes (focusRingShown tells it).
void setFocusRingDrawnInside(QWidget *widget);

// The ring goes round `around` (by default the control itself) from outside,
// clear of its text and edges: for a link without padding, or a field whose
// frame is the control the player sees. The field draws no focus mark of its
// own while focusRingShown tells that the ring is up; a style sheet sees it as
// the control's property focusRingShown: QLineEdit[focusRingShown="true"] {...}
void setFocusRingOutside(QWidget *control, QWidget *around = nullptr);

// What the ring of `control` goes round: the part given to setFocusRingOutside, else the control.
QWidget *focusRingBox(QWidget *control);

// The ring inside `box`; for controls drawn inside another widget (a list row's button).
void paintFocusRing(QPainter &painter, const QRectF &box, qreal radius);

// Enter, Return or Space, not repeated: the keys that act on a focused control.
bool isActivationKey(const QKeyEvent &event);

} // namespace velmoro::theme
