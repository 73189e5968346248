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
// went, when it is still shown and enabled; else to the first control of `area`.
bool handFocusBack(QWidget *opener, QWidget *area);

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
};

// Tab visits `controls` in this order (reading order); null entries are skipped.
void setTabChain(const QList<QWidget *> &controls);

} // namespace velmoro::theme
