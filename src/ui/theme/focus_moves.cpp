#include "ui/theme/focus_moves.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace velmoro::theme {

namespace {

const char kDestructiveProperty[] = "velmoroDestructive";

bool shownAndEnabled(const QWidget *control)
{
    return control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus;
}

bool isFirstControlCandidate(const QWidget *control)
{
    return shownAndEnabled(control) && (control->focusPolicy() & Qt::TabFocus) && !control->focusProxy()
           && !control->property(kDestructiveProperty).toBool();
}

// The innermost dialog (a layer is one) that holds `widget`, or is it.
const QDialog *dialogOf(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget())
        if (auto *dialog = qobject_cast<const QDialog *>(widget))
            return dialog;
    return nullptr;
}

// Whether `widget` lies in a dialog over the part that holds `reference`.
bool inDialogOver(const QWidget *widget, const QWidget *reference)
{
    const QDialog *dialog = dialogOf(widget);
    return dialog && dialog != reference && !dialog->isAncestorOf(reference);
}

// Each scroll area around `control`, innermost first, shows it once laid out.
void scrollIntoViewLater(QWidget *control)
{
    QMetaObject::invokeMethod(
        control,
        [guard = QPointer<QWidget>(control)] {
            if (!guard || QApplication::focusWidget() != guard)
                return;
            for (QWidget *up = guard->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
                auto *area = qobject_cast<QScrollArea *>(up);
                if (!area || !area->widget() || !area->widget()->isAncestorOf(guard))
                    continue;
                if (QLayout *layout = area->widget()->layout())
                    layout->activate();
                area->ensureWidgetVisible(guard);
            }
        },
        Qt::QueuedConnection);
}

// The application's one watcher of focus moves: Qt's own pass-on from a
// control that went, the wait for a disabled one, and the scroll into view.
class FocusMoves final : public QObject {
public:
    FocusMoves() { connect(qApp, &QApplication::focusChanged, this, &FocusMoves::focusChanged); }

    QWidget *waiting() const { return m_waiting; }
    QWidget *waitOn() const { return m_waitOn; }

    // The focus is on `waitOn` while `control` is disabled; back to `control` once it is enabled.
    void wait(QWidget *control, QWidget *waitOn)
    {
        stopWaiting();
        m_waiting = control;
        m_waitOn = waitOn;
        control->installEventFilter(this);
    }

    void stopWaiting()
    {
        if (m_waiting)
            m_waiting->removeEventFilter(this);
        m_waiting = nullptr;
        m_waitOn = nullptr;
    }

    // Gives the focus near `control`, which cannot take it; false when nothing is near.
    bool focusNear(QWidget *control)
    {
        QWidget *near = nearestControl(control);
        if (!near)
            return false;
        // The place it waited on went too (a row of buttons disabled one by
        // one): it still waits for the first control.
        QWidget *awaited = m_waiting && control == m_waitOn ? m_waiting.data() : control;
        m_moving = true;
        near->setFocus(Qt::OtherFocusReason);
        m_moving = false;
        if (!awaited->isEnabled() && !awaited->isHidden())
            wait(awaited, near);
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // A click lands where the player looks; a window coming back or a
            // menu closing leaves the page where the player left it.
            if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason
                && reason != Qt::PopupFocusReason && !static_cast<QWidget *>(watched)->isWindow())
                scrollIntoViewLater(static_cast<QWidget *>(watched));
        } else if (event->type() == QEvent::EnabledChange && watched == m_waiting && m_waiting->isEnabled()) {
            QWidget *control = m_waiting;
            const bool stillWaiting = QApplication::focusWidget() && QApplication::focusWidget() == m_waitOn;
            stopWaiting();
            if (stillWaiting && control->isVisible())
                control->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }

private:
    void focusChanged(QWidget *old, QWidget *now)
    {
        // Gone with its window (deactivated, closed): nothing moved inside it.
        if (m_moving || !now)
            return;
        // Qt passed the focus on from a control that was disabled or hidden.
        if (old && old != now && old->window() == now->window() && old->window()->isVisible()
            && (!old->isEnabled() || !old->isVisible())) {
            focusNear(old);
            return;
        }
        // The player (or a page) moved the focus elsewhere: no going back.
        // A dialog opened over the page meanwhile keeps the wait.
        if (m_waiting && now != m_waitOn && now != m_waiting && !inDialogOver(now, m_waitOn))
            stopWaiting();
    }

    QPointer<QWidget> m_waiting;
    QPointer<QWidget> m_waitOn;
    bool m_moving = false;
};

QPointer<FocusMoves> &moves()
{
    static QPointer<FocusMoves> instance;
    return instance;
}

} // namespace

bool holdsFocus(const QWidget *area)
{
    const QWidget *focused = QApplication::focusWidget();
    return area && focused && (focused == area || area->isAncestorOf(focused));
}

void setDestructive(QWidget *control)
{
    control->setProperty(kDestructiveProperty, true);
}

QWidget *firstControl(QWidget *area)
{
    if (!area)
        return nullptr;
    // The window's Tab chain, from the area on: its children follow it unless moved.
    for (QWidget *widget = area->nextInFocusChain(); widget && widget != area; widget = widget->nextInFocusChain())
        if (area->isAncestorOf(widget) && isFirstControlCandidate(widget))
            return widget;
    return nullptr;
}

bool focusFirstControl(QWidget *area)
{
    QWidget *first = firstControl(area);
    if (!first)
        return false;
    first->setFocus(Qt::OtherFocusReason);
    return true;
}

bool handFocusBack(QWidget *opener, QWidget *area)
{
    if (shownAndEnabled(opener)) {
        opener->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (opener && area && area->isAncestorOf(opener) && focusOrNearest(opener))
        return true;
    return focusFirstControl(area);
}

QWidget *nearestControl(QWidget *control)
{
    if (!control)
        return nullptr;
    const auto fits = [control](QWidget *widget, QWidget *area) {
        return area->isAncestorOf(widget) && isFirstControlCandidate(widget) && !inDialogOver(widget, control);
    };
    for (QWidget *area = control->parentWidget(); area; area = area->parentWidget()) {
        // The area comes before its children in the window's Tab chain.
        for (QWidget *widget = control->previousInFocusChain(); widget && widget != control && widget != area;
             widget = widget->previousInFocusChain())
            if (fits(widget, area))
                return widget;
        for (QWidget *widget = control->nextInFocusChain(); widget && widget != control && widget != area;
             widget = widget->nextInFocusChain())
            if (fits(widget, area))
                return widget;
        if (area->isWindow() || qobject_cast<QDialog *>(area))
            break;
    }
    return nullptr;
}

bool focusOrNearest(QWidget *control)
{
    if (!control)
        return false;
    if (shownAndEnabled(control)) {
        control->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (moves())
        return moves()->focusNear(control);
    QWidget *near = nearestControl(control);
    if (near)
        near->setFocus(Qt::OtherFocusReason);
    return near != nullptr;
}

void installFocusMoves()
{
    if (moves() || !qApp)
        return;
    auto *watcher = new FocusMoves;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
    moves() = watcher;
}

FocusCarry::FocusCarry(const QWidget *leaving)
    : m_held(holdsFocus(leaving))
    , m_key(m_held ? QApplication::focusWidget()->objectName() : QString())
{
    // A wait inside the leaving part goes on in the new one, by the controls' keys.
    if (moves() && moves()->waiting() && moves()->waitOn() && leaving && leaving->isAncestorOf(moves()->waiting())) {
        m_waitingKey = moves()->waiting()->objectName();
        m_waitOnKey = moves()->waitOn()->objectName();
    }
}

void FocusCarry::handTo(QWidget *arriving) const
{
    if (!arriving)
        return;
    // The old part may linger beside the new one (freed on the next turn): the shown one.
    const auto shownMatch = [arriving](const QString &key) -> QWidget * {
        if (!key.isEmpty())
            for (QWidget *match : arriving->findChildren<QWidget *>(key))
                if (shownAndEnabled(match))
                    return match;
        return nullptr;
    };
    if (m_held)
        handFocusBack(shownMatch(m_key), arriving);
    if (m_waitingKey.isEmpty() || !moves())
        return;
    QWidget *waitOn = shownMatch(m_waitOnKey);
    for (QWidget *control : arriving->findChildren<QWidget *>(m_waitingKey))
        if (waitOn && control->isVisibleTo(arriving) && !control->isEnabled()) {
            moves()->wait(control, waitOn);
            return;
        }
}

void setTabChain(const QList<QWidget *> &controls)
{
    QWidget *previous = nullptr;
    for (QWidget *control : controls) {
        if (!control)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

} // namespace velmoro::theme
