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
// Once installed (installFocusRing does it), the rules of FocusMoves below
// hold for the whole application.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QScrollBar;
class QWidget;

namespace velmoro::theme {

// Whether the focus is on `area` or on one of its children.
bool holdsFocus(const QWidget *area);

// Keeps `control` from getting the focus handed to it by code.
void setDestructive(QWidget *control);
// Marks `page` as a page of a window with navigation of its own around it: a
// focus that leaves one of its controls stays on it (see nearestControl).
void setFocusPage(QWidget *page);
// The innermost page around `control` (setFocusPage); null when none.
QWidget *focusPageOf(const QWidget *control);
// What holds the focus on `page` while none of its controls can: its scroll
// area, so that keys scroll it, else the page itself.
QWidget *pageFocusHolder(QWidget *page);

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
// a dialog, window or page that does; null when there is none.
QWidget *nearestControl(QWidget *control);
// Gives the focus to `control` when it is shown and enabled. Else to its
// nearest control: for good when `control` is hidden, and until it is enabled
// again when it is disabled. False when none could take it.
bool focusOrNearest(QWidget *control);

// Installs FocusMoves for the application; later calls do nothing.
void installFocusMoves();

// The application's one watcher of focus moves. Its rules:
// 1. Pass-on. When Qt passes the focus on from a control that was disabled or
//    hidden, it goes to that control's nearestControl instead (Qt's choice
//    follows the window's Tab chain, out of the page, to the sidebar); on a
//    page with no other control, to the page's holder: never to the
//    navigation around the page, where a key would open another section.
// 2. Wait. From a disabled control the focus only waits: `waiting()` is that
//    control, `waitOn()` the control (or page holder) that holds the focus meanwhile. Once
//    `waiting()` is enabled with the focus still on `waitOn()`, the focus goes
//    back to it (when shown). Any other move of the focus ends the wait, but
//    for one into a dialog over `waitOn()`, which hands it back there. When
//    `waitOn()` goes in turn, the wait moves on to its nearest control. A
//    control hidden while it holds the focus goes for good: no wait for it.
// 3. Still while waiting. Neither the move to `waitOn()` nor the way back nor
//    a dialog's hand-back to `waitOn()` scrolls anything. Qt's scroll area
//    around a disabled control scrolls to the new focus as it passes it on:
//    that scroll is held back, before anything paints.
// 4. Into view. Any other focus that arrives other than by a click, a window
//    coming back or a menu closing is scrolled into view by the scroll areas
//    around it, on the next turn (once laid out).
// 5. Never pulled back. A scroll area the player scrolled by the mouse since
//    the focus last arrived in it by a key or a click scrolls only for Tab
//    or Backtab: no code's move (a pass-on included) pulls the page back.
// 6. Once. The watcher is installed on the application alone, so it sees
//    each event once.
class FocusMoves final : public QObject {
public:
    // Null until installFocusMoves.
    static FocusMoves *instance();

    QWidget *waiting() const { return m_waiting; }
    // Null when nothing is awaited (the awaited control gone too).
    QWidget *waitOn() const { return m_waiting ? m_waitOn.data() : nullptr; }

    // The focus is on `waitOn` while `control` is disabled; back to `control` once it is enabled,
    // at once when it is enabled already.
    void wait(QWidget *control, QWidget *waitOn);
    // Gives the focus near `control`, which cannot take it; false when nothing is near.
    bool focusNear(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend void installFocusMoves();
    FocusMoves();

    struct HeldBar {
        QPointer<QScrollBar> bar;
        int value = 0;
        bool wasBlocked = false;
    };

    QWidget *awaitedFor(QWidget *control) const;
    void focusChanged(QWidget *old, QWidget *now);
    void focusIn(QWidget *control, Qt::FocusReason reason);
    void stopWaiting();
    void comeBack();
    // Keeps the scroll areas around `from` where they are until Qt's move of
    // the focus off it ends (rule 3, and rule 5 when only `mouseScrolled`).
    void holdScrolls(QWidget *from, bool onlyMouseScrolled);
    void releaseScrolls();
    void scrollIntoViewLater(QWidget *control);

    QPointer<QWidget> m_waiting;
    QPointer<QWidget> m_waitOn;
    // Where the focus was put by rule 3: not to be scrolled to.
    QPointer<QWidget> m_still;
    // The last control that Qt told of its focus, and why; the last the player reached by a key.
    QPointer<QWidget> m_arrival;
    Qt::FocusReason m_arrivalReason = Qt::OtherFocusReason;
    QPointer<QWidget> m_keyed;
    QList<HeldBar> m_held;
    QPointer<QWidget> m_heldFrom;
    bool m_moving = false;
};

// Carries the focus across a part made anew (a page's content when its data
// lands or the layout changes): taken before the old part goes, handed to the
// new one once it is in place, to the control with the same key there, else
// to its first control. A wait that the old part is in on (the awaited
// control or its place) goes on: for the awaited control or its namesake in
// the new part, on its place when that stays (a page holder) or on its
// namesake, else where the focus lands, else near the awaited control.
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
    // The awaited control or its place when outside the leaving part.
    QPointer<QWidget> m_waitingOutside;
    QPointer<QWidget> m_waitOnOutside;
};

// Tab visits `controls` in this order (reading order); null entries are skipped.
void setTabChain(const QList<QWidget *> &controls);

} // namespace velmoro::theme
