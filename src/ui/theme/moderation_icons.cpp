/*
 * Paints one moderation icon into a box. paintIcon maps the 24-unit grid onto the box, sets the
 * common pen and picks a drawing function from a table by the enum's value, so the functions can
 * use fixed coordinates. They may change pen and brush freely, because paintIcon saves the painter
 * before the call and restores it after. The gamepad has no table entry and goes to the shell's
 * drawing instead.
 */
#include "ui/theme/moderation_icons.h"

#include "ui/theme/shell_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <iterator>

namespace velmoro {

namespace {
namespace moderation_glyph {

// Each draws one icon on the 24-unit grid in a round 2-unit pen and no fill.
using Painter = void (*)(QPainter &p, const QColor &c);

void lock(QPainter &p, const QColor &c)
{
    p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
    // this is the upper half of an ellipse centred on (12, 10). It ends at (8, 10) and (16, 10),
    // and the two short lines carry it down to the body's top edge at 10.5.
    p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
    p.drawLine(QPointF(8, 10), QPointF(8, 10.5));
    p.drawLine(QPointF(16, 10), QPointF(16, 10.5));
    // Set only now, so that the body above stays an outline and just the dot is filled.
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 15.5), 1.4, 1.4);
}

void cloudOff(QPainter &p, const QColor &)
{
    QPainterPath cloud;
    cloud.moveTo(7, 18);
    cloud.cubicTo(3, 18, 3, 12, 7, 12);
    cloud.cubicTo(7, 6, 16, 5, 17, 11);
    cloud.cubicTo(21, 11, 22, 18, 17, 18);
    // The last curve ends at (17, 18), so closing the path draws the flat base back to (7, 18).
    cloud.closeSubpath();
    p.drawPath(cloud);
    p.drawLine(QPointF(4, 4), QPointF(20, 20));
}

void factCheck(QPainter &p, const QColor &)
{
    p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
    p.drawLine(QPointF(6, 9), QPointF(11, 9));
    p.drawLine(QPointF(6, 14), QPointF(11, 14));
    p.drawPolyline(QPolygonF({QPointF(13, 12), QPointF(15, 14.5), QPointF(19, 9)}));
}

void error(QPainter &p, const QColor &c)
{
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 16.5), 1.1, 1.1);
}

void refresh(QPainter &p, const QColor &)
{
    // Sweeps from 60 to 350 degrees and leaves a 70-degree gap on the right. The arc starts near
    // (15.5, 5.9), where the arrowhead sits.
    p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
    p.drawPolyline(QPolygonF({QPointF(15.5, 3.5), QPointF(16, 7), QPointF(12.5, 7.8)}));
}

void shield(QPainter &p, const QColor &)
{
    QPainterPath shield;
    shield.moveTo(12, 3);
    shield.lineTo(19.5, 6);
    shield.cubicTo(19.5, 13, 17, 18, 12, 21);
    shield.cubicTo(7, 18, 4.5, 13, 4.5, 6);
    shield.closeSubpath();
    p.drawPath(shield);
    p.drawPolyline(QPolygonF({QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5)}));
}

void play(QPainter &p, const QColor &c)
{
    p.setBrush(c);
    // The 2-unit pen would round the corners and widen the triangle by a unit on each side.
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(19, 12), QPointF(8, 19)}));
}

void person(QPainter &p, const QColor &)
{
    p.drawEllipse(QRectF(8.5, 4, 7, 7));
    // The ellipse's box reaches y = 25, past the grid, but the half that is drawn ends at its
    // middle, y = 19.
    p.drawArc(QRectF(5, 13, 14, 12), 0, 180 * 16);
}

void arrowForward(QPainter &p, const QColor &)
{
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
    p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
}

void arrowBack(QPainter &p, const QColor &)
{
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
    p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
}

void category(QPainter &p, const QColor &)
{
    p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(17, 10), QPointF(7, 10)}));
    p.drawEllipse(QRectF(13.5, 13, 7, 7));
    p.drawRect(QRectF(3.5, 13, 7, 7));
}

void photos(QPainter &p, const QColor &)
{
    p.drawRoundedRect(QRectF(7, 3, 14, 14), 2, 2);
    p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(3, 21), QPointF(17, 21)}));
    p.drawPolyline(
        QPolygonF({QPointF(9, 14), QPointF(12.5, 10), QPointF(15, 12.5), QPointF(16.5, 11), QPointF(19, 14)}));
}

void translate(QPainter &p, const QColor &)
{
    p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(12, 6)}));
    p.drawLine(QPointF(7.5, 4), QPointF(7.5, 6));
    p.drawPolyline(QPolygonF({QPointF(10, 6), QPointF(8, 11), QPointF(4, 15)}));
    p.drawLine(QPointF(6, 9), QPointF(11, 14));
    p.drawPolyline(QPolygonF({QPointF(12, 21), QPointF(16, 11), QPointF(20, 21)}));
    p.drawLine(QPointF(13.5, 17.5), QPointF(18.5, 17.5));
}

void document(QPainter &p, const QColor &)
{
    QPainterPath page;
    page.moveTo(6, 3);
    page.lineTo(14, 3);
    page.lineTo(19, 8);
    page.lineTo(19, 21);
    page.lineTo(6, 21);
    page.closeSubpath();
    p.drawPath(page);
    p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
    p.drawLine(QPointF(9, 13), QPointF(16, 13));
    p.drawLine(QPointF(9, 17), QPointF(16, 17));
}

void image(QPainter &p, const QColor &)
{
    p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
    p.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(10, 11), QPointF(14, 15), QPointF(16, 13), QPointF(19, 17)}));
    p.drawEllipse(QPointF(15.5, 8.5), 1.5, 1.5);
}

void globe(QPainter &p, const QColor &)
{
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawEllipse(QRectF(8, 3, 8, 18));
    p.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
}

// In the order of ModerationIcon; the game controller is the shell's.
constexpr Painter painters[] = {lock,         cloudOff,  factCheck, error,  refresh,   shield,   play,  person,
                                arrowForward, arrowBack, category,  photos, translate, document, image, globe};
// gamepad comes last and has no painter, so its value, 16, equals the number of painters. The
// check catches a missing or extra entry but not two swapped ones: a new icon goes before gamepad,
// at the same place in both lists.
static_assert(std::size(painters) == std::size_t(ModerationIcon::gamepad), "one painter per moderation icon");

} // namespace moderation_glyph
} // namespace

void moderation_widgets::paintIcon(QPainter &painter, const QRectF &box, ModerationIcon icon, const QColor &colour)
{
    // This must come before the table lookup, where gamepad's value would index one past the end.
    if (icon == ModerationIcon::gamepad) {
        shell_chrome::paintIcon(painter, box, ShellIcon::gamepad, colour);
        return;
    }
    painter.save();
    // Moves before scaling, so that the box's corner is taken in the caller's units and not
    // multiplied by the scale.
    painter.translate(box.topLeft());
    // The pen scales too: in a 12 by 12 box the 2-unit pen is 1 unit wide. A box that is not
    // square stretches the icon.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    moderation_glyph::painters[std::size_t(icon)](painter, colour);
    painter.restore();
}

} // namespace velmoro
