#include "ui/theme/focus_moves.h"

#include <QApplication>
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
    return focusFirstControl(area);
}

FocusCarry::FocusCarry(const QWidget *leaving)
    : m_held(holdsFocus(leaving))
    , m_key(m_held ? QApplication::focusWidget()->objectName() : QString())
{}

void FocusCarry::handTo(QWidget *arriving) const
{
    if (!m_held || !arriving)
        return;
    // The old part may linger beside the new one (freed on the next turn): the shown one.
    QWidget *same = nullptr;
    if (!m_key.isEmpty())
        for (QWidget *match : arriving->findChildren<QWidget *>(m_key))
            if (shownAndEnabled(match)) {
                same = match;
                break;
            }
    handFocusBack(same, arriving);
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
