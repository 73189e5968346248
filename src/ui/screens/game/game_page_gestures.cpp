// The game page's way back by gesture: a fling to the right or a scroll toward the right.
#include "ui/screens/game/game_page.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace velmoro {

namespace game_page_gestures {

bool flingCloses(std::optional<double> velocity)
{
    return velocity.value_or(0.0) > 650.0;
}

bool wheelCloses(double horizontalDelta)
{
    return horizontalDelta > 90.0;
}

} // namespace game_page_gestures

bool GamePage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && m_scroll && watched == m_scroll->viewport()) {
        applyWidthRules(); // the width rules follow the room the blocks get
        return false;
    }
    if (type != QEvent::Wheel && type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || !isVisible() || (target != this && !isAncestorOf(target)) || m_openDialog)
        return false;
    if (type == QEvent::Wheel)
        judgeWheel(target, static_cast<QWheelEvent *>(event));
    else
        followDrag(type, static_cast<QMouseEvent *>(event));
    return false;
}

void GamePage::judgeWheel(QWidget *target, const QWheelEvent *wheel)
{
    // An ignored wheel event travels up to the parents and passes here again: judge it once.
    if (wheel == m_lastWheel && wheel->timestamp() == m_lastWheelTimestamp)
        return;
    m_lastWheel = wheel;
    m_lastWheelTimestamp = wheel->timestamp();
    if (handleWheel(target, wheel))
        QTimer::singleShot(0, this, [this] { emit backRequested(); });
}

bool GamePage::handleWheel(QObject *target, const QWheelEvent *event)
{
    // Qt counts a scroll toward the right as a negative delta.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    if (!game_page_gestures::wheelCloses(-double(delta.x())))
        return false;
    // A strip that scrolls sideways takes the scroll for itself; the page stays.
    for (auto *widget = qobject_cast<QWidget *>(target); widget && widget != this; widget = widget->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
            if (area->horizontalScrollBar()->maximum() > 0)
                return false;
    }
    return true;
}

void GamePage::followDrag(QEvent::Type type, const QMouseEvent *mouse)
{
    const QPointF at = mouse->globalPosition();
    const qint64 now = qint64(mouse->timestamp());
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            m_dragHorizontal = false;
            m_dragStart = at;
            m_dragSamples = {{at, now}};
        }
        return;
    }
    if (!m_dragging)
        return;
    if (type == QEvent::MouseMove) {
        const QPointF moved = at - m_dragStart;
        // The drag counts as horizontal once it has gone further sideways than down.
        if (!m_dragHorizontal && std::abs(moved.x()) > 18 && std::abs(moved.x()) > std::abs(moved.y()))
            m_dragHorizontal = true;
        m_dragSamples.append({at, now});
        while (m_dragSamples.size() > 2 && now - m_dragSamples.first().ms > 100)
            m_dragSamples.removeFirst();
        return;
    }
    if (mouse->button() == Qt::LeftButton)
        endDrag(mouse);
}

void GamePage::endDrag(const QMouseEvent *mouse)
{
    m_dragging = false;
    const QPointF at = mouse->globalPosition();
    const qint64 now = qint64(mouse->timestamp());
    std::optional<double> velocity;
    if (m_dragHorizontal && m_dragSamples.size() >= 2) {
        const DragSample &first = m_dragSamples.first();
        const qint64 span = std::max<qint64>(1, now - first.ms);
        velocity = (at.x() - first.at.x()) * 1000.0 / double(span);
    }
    if (m_dragHorizontal && game_page_gestures::flingCloses(velocity))
        QTimer::singleShot(0, this, [this] { emit backRequested(); });
}

} // namespace velmoro
