/*
 * Holds the drawing set-up and shared strokes for icons, and the timer and painting behind a busy
 * ring. An IconCanvas saves the painter when built and restores it when destroyed, so pen, hints
 * and grid changes last only as long as the canvas. BusyRing runs its timer between show and hide
 * events; each tick advances the angle and asks for a repaint, which passes that angle to the
 * caller's paint function.
 */
#include "ui/theme/icon_canvas.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace velmoro::theme {

// The side is set before the square that uses it, which follows the members' declaration order. A
// 30 x 20 box at (0, 0) gives a 20 x 20 square at (5, 0).
IconCanvas::IconCanvas(QPainter &painter, const QRectF &box)
    : m_painter(painter)
    , m_side(std::min(box.width(), box.height()))
    , m_square(box.center().x() - m_side / 2, box.center().y() - m_side / 2, m_side, m_side)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
}

IconCanvas::~IconCanvas()
{
    m_painter.restore();
}

void IconCanvas::stroke(const QColor &colour, double width) const
{
    m_painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter.setBrush(Qt::NoBrush);
}

void IconCanvas::useGrid(double units) const
{
    // Moving before scaling keeps the offset in the box's own units. Afterwards at() no longer
    // fits the painter, and pen widths count in grid units too.
    m_painter.translate(m_square.topLeft());
    m_painter.scale(m_side / units, m_side / units);
}

void IconCanvas::refreshArrow() const
{
    // The arc leaves a gap from 340 to 60 degrees on the right; the two lines form the arrowhead
    // at its upper end.
    m_painter.drawArc(QRectF(at(0.18, 0.18), at(0.82, 0.82)), 60 * 16, 280 * 16);
    m_painter.drawLine(at(0.66, 0.1), at(0.68, 0.26));
    m_painter.drawLine(at(0.68, 0.26), at(0.52, 0.28));
}

void IconCanvas::backArrow(double tailX) const
{
    m_painter.drawLine(at(0.2, 0.5), at(tailX, 0.5));
    m_painter.drawLine(at(0.2, 0.5), at(0.44, 0.26));
    m_painter.drawLine(at(0.2, 0.5), at(0.44, 0.74));
}

void IconCanvas::cross(double inset) const
{
    m_painter.drawLine(at(inset, inset), at(1 - inset, 1 - inset));
    m_painter.drawLine(at(1 - inset, inset), at(inset, 1 - inset));
}

QPixmap iconPixmap(int side, const std::function<void(QPainter &, const QRectF &)> &paint)
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, side, side));
    painter.end();
    return pixmap;
}

void paintSpinnerArc(QPainter &painter, const QRectF &ring, int angle, const QColor &colour, double width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts angles counterclockwise, so the minus sign makes a growing angle turn the ring
    // clockwise.
    painter.drawArc(ring, -angle * 16, 270 * 16);
    painter.restore();
}

void setSpinTimer(QObject &owner, int &timer, bool on, int stepMs)
{
    // Repeated calls with the same `on` change nothing, so a second start cannot lose the id of a
    // running timer.
    if (on && !timer)
        timer = owner.startTimer(stepMs);
    else if (!on && timer) {
        owner.killTimer(timer);
        timer = 0;
    }
}

BusyRing::BusyRing(int stepDegrees, int stepMs, Paint paint, QWidget *parent)
    : QWidget(parent)
    , m_stepDegrees(stepDegrees)
    , m_stepMs(stepMs)
    , m_paint(std::move(paint))
{}

void BusyRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_paint(painter, rect(), m_angle);
}

void BusyRing::timerEvent(QTimerEvent *)
{
    // The angle outlives a hide, so the ring goes on from where it stopped.
    m_angle = (m_angle + m_stepDegrees) % 360;
    update();
}

void BusyRing::showEvent(QShowEvent *)
{
    setSpinTimer(*this, m_timer, true, m_stepMs);
}

void BusyRing::hideEvent(QHideEvent *)
{
    setSpinTimer(*this, m_timer, false, m_stepMs);
}

} // namespace velmoro::theme
