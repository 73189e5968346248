#pragma once
// Where the keyboard focus goes when what holds it leaves the screen: back to
// the control that opened the part that goes, else the first control of what
// stays, so keys never act on a hidden or covered screen. A control marked
// destructive (Log out) is never given the focus this way: only a Tab or a
// click reaches it.
//
//   const bool had = theme::holdsFocus(oldPage);
//   ... put the new page in place, hide the old one ...
//   if (had)
//       theme::focusFirstControl(newPage);
//
// Once installed (installFocusRing does it), two rules hold for the whole
// application. A focused control that is disabled or hidden would have Qt pass
// the focus along the window's Tab chain, out of its page (to the sidebar):
// the focus goes to the nearest control of the page instead, and back to a
// disabled one once it is enabled again, unless the player has moved on. And
// whatever receives the focus other than by a click is scrolled into view.

#include <QList>
#include <QString>

class QWidget;

namespace velmoro::theme {

// Whether the focus is on `area` or on one of its children.
bool holdsFocus(const QWidget *area);

// Keeps `control` from getting the focus handed to it by code.
void setDestructive(QWidget *control);

// The first control inside `area` that Tab would reach (shown, enabled) and
// that is not destructive, in Tab order; null when none.
QWidget *firstControl(QWidget *area);
// Gives the focus to the first control of `area`; false when it has none.
bool focusFirstControl(QWidget *area);
// Gives the focus back to `opener`, the control the player used to open what
// went, when it is still shown and enabled; else as focusOrNearest does when
// the opener is in `area`; else to the first control of `area`.
bool handFocusBack(QWidget *opener, QWidget *area);

// The control nearest to `control` that can take the focus: the one before it
// in Tab order inside the smallest part around it that has one, else the one
// after it there. Never one in a dialog that does not hold `control`, nor past
// a dialog or window that does; null when there is none.
QWidget *nearestControl(QWidget *control);
// Gives the focus to `control` when it is shown and enabled. Else to its
// nearest control: for good when `control` is hidden, and until it is enabled
// again when it is disabled. False when none could take it.
bool focusOrNearest(QWidget *control);

// Installs the two application-wide rules above; later calls do nothing.
void installFocusMoves();

// Carries the focus across a part made anew (a page's content when its data
// lands): taken before the old part goes, handed to the new one once it is in
// place, to the control with the same key there, else to its first control.
class FocusCarry {
public:
    explicit FocusCarry(const QWidget *leaving);
    bool held() const { return m_held; }
    void handTo(QWidget *arriving) const;

private:
    bool m_held = false;
    QString m_key;
    // A disabled control of the leaving part that the focus waits to go back to, and where it waits.
    QString m_waitingKey;
    QString m_waitOnKey;
};

// Tab visits `controls` in this order (reading order); null entries are skipped.
void setTabChain(const QList<QWidget *> &controls);

} // namespace velmoro::theme
