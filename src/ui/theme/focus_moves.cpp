#include "ui/theme/focus_moves.h"

#include "ui/theme/focus_ring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace velmoro::theme {

namespace {

const char kDestructiveProperty[] = "velmoroDestructive";
const char kPageProperty[] = "velmoroFocusPage";

QPointer<FocusMoves> &moves()
{
    static QPointer<FocusMoves> instance;
    return instance;
}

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

const char kMouseScrolledProperty[] = "velmoroMouseScrolled";

// The scroll areas around `widget`, innermost first.
QList<QScrollArea *> scrollAreasAround(const QWidget *widget)
{
    QList<QScrollArea *> areas;
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            areas.append(area);
    return areas;
}

bool mouseScrolled(const QScrollArea *area)
{
    return area->property(kMouseScrolledProperty).toBool();
}

void markMouseScrolled(const QWidget *widget, bool scrolled)
{
    for (QScrollArea *area : scrollAreasAround(widget))
        if (mouseScrolled(area) != scrolled)
            area->setProperty(kMouseScrolledProperty, scrolled);
}

// Scrolls `area` so that the whole of `control` (the box its ring goes round)
// is in view, with a margin where there is room; Qt's own would show a text
// field's cursor line only. One taller than the view shows its cursor.
void scrollWhollyIntoView(QScrollArea *area, QWidget *control)
{
    constexpr int margin = 50;
    QWidget *box = focusRingBox(control);
    if (!area->widget()->isAncestorOf(box))
        box = control;
    const QRect shown(box->mapTo(area->widget(), QPoint(0, 0)), box->size());
    const QSize room = area->viewport()->size();
    if (shown.width() > room.width() || shown.height() > room.height()) {
        area->ensureWidgetVisible(control);
        return;
    }
    const int xMargin = std::min(shown.width() / 2 + margin, room.width() / 2);
    const int yMargin = std::min(shown.height() / 2 + margin, room.height() / 2);
    area->ensureVisible(shown.center().x(), shown.center().y(), xMargin, yMargin);
}

bool byKeys(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

} // namespace

FocusMoves::FocusMoves()
{
    connect(qApp, &QApplication::focusChanged, this, &FocusMoves::focusChanged);
}

void FocusMoves::wait(QWidget *control, QWidget *waitOn)
{
    stopWaiting();
    m_waiting = control;
    m_waitOn = waitOn;
    if (QApplication::focusWidget() == waitOn)
        m_still = waitOn;
    // Enabled already (a part made anew from a later state): the way back at once.
    if (control->isEnabled())
        comeBack();
}

void FocusMoves::stopWaiting()
{
    m_waiting = nullptr;
    m_waitOn = nullptr;
}

QWidget *FocusMoves::awaitedFor(QWidget *control) const
{
    // The place it waited on went too (a row of buttons disabled one by
    // one): it still waits for the first control.
    QWidget *awaited = m_waiting && control == m_waitOn && !m_waiting->isHidden() ? m_waiting.data() : control;
    return !awaited->isEnabled() && !awaited->isHidden() ? awaited : nullptr;
}

bool FocusMoves::focusNear(QWidget *control)
{
    QWidget *near = nearestControl(control);
    if (!near)
        near = pageFocusHolder(focusPageOf(control));
    if (!near || near == control)
        return false;
    const QPointer<QWidget> awaited = awaitedFor(control);
    m_still = awaited ? near : nullptr;
    m_moving = true;
    near->setFocus(Qt::OtherFocusReason);
    m_moving = false;
    if (awaited && !awaited->isEnabled() && !awaited->isHidden())
        wait(awaited, near);
    else
        stopWaiting();
    return true;
}

void FocusMoves::comeBack()
{
    QWidget *control = m_waiting;
    const bool stillWaiting = QApplication::focusWidget() && QApplication::focusWidget() == m_waitOn;
    stopWaiting();
    if (!stillWaiting || !control->isVisible())
        return;
    m_still = control;
    m_moving = true;
    control->setFocus(Qt::OtherFocusReason);
    m_moving = false;
}

bool FocusMoves::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        focusIn(widget, static_cast<QFocusEvent *>(event)->reason());
        break;
    case QEvent::EnabledChange:
    case QEvent::HideToParent:
        // The last step of Qt's setEnabled and hide, after its move of the focus.
        if (m_heldFrom && (m_heldFrom == widget || widget->isAncestorOf(m_heldFrom)))
            releaseScrolls();
        if (widget == m_waiting && m_waiting->isEnabled())
            comeBack();
        break;
    case QEvent::Wheel:
        markMouseScrolled(widget, true);
        break;
    case QEvent::MouseButtonPress:
        // Dragging a scroll bar.
        if (qobject_cast<QScrollBar *>(widget))
            markMouseScrolled(widget, true);
        break;
    default:
        break;
    }
    return false;
}

void FocusMoves::focusIn(QWidget *control, Qt::FocusReason reason)
{
    if (control->isWindow())
        return;
    m_arrival = control;
    m_arrivalReason = reason;
    // A click lands where the player looks; a window coming back or a menu
    // closing leaves the page where the player left it; a dialog handing the
    // focus back to where it waits leaves it where it was.
    if (reason == Qt::MouseFocusReason || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
        || (m_waiting && control == m_waitOn))
        return;
    scrollIntoViewLater(control);
}

void FocusMoves::scrollIntoViewLater(QWidget *control)
{
    QMetaObject::invokeMethod(
        control,
        [this, guard = QPointer<QWidget>(control)] {
            if (!guard || QApplication::focusWidget() != guard || guard == m_still)
                return;
            for (QScrollArea *area : scrollAreasAround(guard)) {
                if (!area->widget() || !area->widget()->isAncestorOf(guard)
                    || (mouseScrolled(area) && guard != m_keyed))
                    continue;
                if (QLayout *layout = area->widget()->layout())
                    layout->activate();
                scrollWhollyIntoView(area, guard);
            }
        },
        Qt::QueuedConnection);
}

void FocusMoves::holdScrolls(QWidget *from, bool onlyMouseScrolled)
{
    releaseScrolls();
    for (QScrollArea *area : scrollAreasAround(from)) {
        if (onlyMouseScrolled && !mouseScrolled(area))
            continue;
        // Blocked, a bar that moves does not move the area's content: put back before Qt's move ends.
        for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            m_held.append({bar, bar->value(), bar->blockSignals(true)});
    }
    if (m_held.isEmpty())
        return;
    m_heldFrom = from;
    // Should the end of Qt's move not be seen, the bars are not left blocked.
    QMetaObject::invokeMethod(this, &FocusMoves::releaseScrolls, Qt::QueuedConnection);
}

void FocusMoves::releaseScrolls()
{
    for (const HeldBar &held : std::as_const(m_held))
        if (held.bar) {
            held.bar->setValue(held.value);
            held.bar->blockSignals(held.wasBlocked);
        }
    m_held.clear();
    m_heldFrom = nullptr;
}

void FocusMoves::focusChanged(QWidget *old, QWidget *now)
{
    // Gone with its window (deactivated, closed): nothing moved inside it.
    if (m_moving || !now)
        return;
    // Qt passed the focus on from a control that was disabled or hidden.
    if (old && old != now && old->window() == now->window() && old->window()->isVisible()
        && (!old->isEnabled() || !old->isVisible())) {
        const bool waits = awaitedFor(old) != nullptr;
        holdScrolls(old, !waits);
        m_keyed = nullptr;
        if (!focusNear(old))
            stopWaiting();
        return;
    }
    // The player (or a page) moved the focus elsewhere: no going back.
    // A dialog opened over the page meanwhile keeps the wait.
    if (m_waiting && now != m_waitOn && now != m_waiting && !inDialogOver(now, m_waitOn))
        stopWaiting();
    if (now != m_still)
        m_still = m_waiting && now == m_waitOn ? now : nullptr;
    // By a key or a click, the focus is where the player looks: the scroll areas round it follow it again.
    const bool keyed = m_arrival == now && byKeys(m_arrivalReason);
    if (keyed || (m_arrival == now && m_arrivalReason == Qt::MouseFocusReason))
        markMouseScrolled(now, false);
    m_keyed = keyed ? now : nullptr;
}

FocusMoves *FocusMoves::instance()
{
    return moves();
}

bool holdsFocus(const QWidget *area)
{
    const QWidget *focused = QApplication::focusWidget();
    return area && focused && (focused == area || area->isAncestorOf(focused));
}

void setDestructive(QWidget *control)
{
    control->setProperty(kDestructiveProperty, true);
}

void setFocusPage(QWidget *page)
{
    page->setProperty(kPageProperty, true);
}

QWidget *focusPageOf(const QWidget *control)
{
    for (QWidget *up = control ? control->parentWidget() : nullptr; up && !up->isWindow(); up = up->parentWidget())
        if (up->property(kPageProperty).toBool())
            return up;
    return nullptr;
}

QWidget *pageFocusHolder(QWidget *page)
{
    if (!page || !page->isVisible() || !page->isEnabled())
        return nullptr;
    for (auto *area : page->findChildren<QAbstractScrollArea *>(Qt::FindDirectChildrenOnly))
        if (area->isVisible() && area->isEnabled())
            return area;
    return page;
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
        if (area->isWindow() || qobject_cast<QDialog *>(area) || area->property(kPageProperty).toBool())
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
    // A wait the leaving part is in on goes on in the new one, by the controls' keys.
    QWidget *waiting = moves() ? moves()->waiting() : nullptr;
    QWidget *waitOn = moves() ? moves()->waitOn() : nullptr;
    if (!waitOn || !leaving || (!leaving->isAncestorOf(waiting) && !leaving->isAncestorOf(waitOn)))
        return;
    if (leaving->isAncestorOf(waiting))
        m_waitingKey = waiting->objectName();
    else
        m_waitingOutside = waiting;
    if (leaving->isAncestorOf(waitOn))
        m_waitOnKey = waitOn->objectName();
    else
        m_waitOnOutside = waitOn;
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
    if (!moves())
        return;
    QWidget *awaited = m_waitingOutside && !m_waitingOutside->isHidden() ? m_waitingOutside.data() : nullptr;
    if (!m_waitingKey.isEmpty())
        for (QWidget *control : arriving->findChildren<QWidget *>(m_waitingKey))
            if (control->isVisibleTo(arriving)) {
                awaited = control;
                break;
            }
    if (!awaited)
        return;
    QWidget *waitOn = m_waitOnOutside ? m_waitOnOutside.data() : shownMatch(m_waitOnKey);
    // Its place went with the old part (a link of the other layout): where the focus landed in the new one.
    if (!waitOn && m_held && holdsFocus(arriving))
        waitOn = QApplication::focusWidget();
    if (waitOn)
        moves()->wait(awaited, waitOn);
    else if (m_held)
        moves()->focusNear(awaited);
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
