/*
 * Draws line icons with QPainter calls and wraps them as pixmaps and icons. glyphIcon() gets its
 * pictures from glyphPixmap(), which has paintGlyph() draw into the box it is handed. paintGlyph()
 * sets the grid and pen first and then picks one painter function, so the coordinates in those
 * functions are grid units and they choose no colour or width themselves. A new glyph needs its
 * own function and a case in the switch.
 */
#include "ui/theme/messenger_icons.h"

#include "ui/theme/icon_canvas.h"
#include "ui/theme/launcher_colours.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <initializer_list>

namespace velmoro::messenger_view {

namespace {

// One painter per glyph, in the grid and the pen paintGlyph() sets.

// Straight strokes, drawn in their order.
void drawSegments(QPainter &painter, std::initializer_list<QLineF> segments)
{
    // Separate lines meet as overlapping ends, not as a joined corner, so a translucent colour
    // would show darker where they cross. Shapes that need true joins use a path or polygon
    // instead.
    for (const QLineF &segment : segments)
        painter.drawLine(segment);
}

void paintSearch(QPainter &painter, bool off)
{
    // Centre and radii: the lens edge crosses the diagonal at about 14.24, so the handle from 14.5
    // touches it under a pen 2 wide.
    painter.drawEllipse(QPointF(10, 10), 6, 6);
    painter.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
    if (off)
        painter.drawLine(QPointF(4, 4), QPointF(20, 20));
}

void paintSupport(QPainter &painter)
{
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 0 to
    // 180 * 16 is the upper half. The band ends at y 11, where the ear cups begin.
    painter.drawArc(QRectF(5, 4, 14, 14), 0, 180 * 16);
    painter.drawRoundedRect(QRectF(4, 11, 3.5, 6), 1.5, 1.5);
    painter.drawRoundedRect(QRectF(16.5, 11, 3.5, 6), 1.5, 1.5);
    QPainterPath mic;
    // Starts at the foot of the right ear cup and curves in below it.
    mic.moveTo(18, 17);
    mic.quadTo(18, 20.5, 13, 20.5);
    painter.drawPath(mic);
}

void paintPlus(QPainter &painter)
{
    drawSegments(painter, {{12, 5, 12, 19}, {5, 12, 19, 12}});
}

void paintChat(QPainter &painter)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(3, 4, 18, 13), 4, 4);
    painter.drawPath(bubble);
    // Both ends of the tail sit on y 17, the bubble's lower edge.
    drawSegments(painter, {{8, 17, 6, 21}, {6, 21, 12, 17}});
}

void paintSend(QPainter &painter)
{
    // The shaft and both barbs end at the same tip, (12, 5); move all three together.
    drawSegments(painter, {{12, 19, 12, 5}, {6, 11, 12, 5}, {18, 11, 12, 5}});
}

void paintGamepad(QPainter &painter)
{
    painter.drawRoundedRect(QRectF(3, 7, 18, 11), 5, 5);
    painter.drawLine(QPointF(8, 10.5), QPointF(8, 14.5));
    painter.drawLine(QPointF(6, 12.5), QPointF(10, 12.5));
    // A point takes the size of the pen, so each button is a dot 2 units wide.
    painter.drawPoint(QPointF(15, 11.5));
    painter.drawPoint(QPointF(17, 13.5));
}

void paintClose(QPainter &painter)
{
    drawSegments(painter, {{6, 6, 18, 18}, {18, 6, 6, 18}});
}

void paintReply(QPainter &painter)
{
    QPainterPath path;
    path.moveTo(10, 6);
    path.lineTo(4, 12);
    path.lineTo(10, 18);
    painter.drawPath(path);
    // The tail starts at (4, 12), the tip of the arrow head, and bends down at its far end.
    QPainterPath tail;
    tail.moveTo(4, 12);
    tail.lineTo(14, 12);
    tail.quadTo(20, 12, 20, 18);
    painter.drawPath(tail);
}

void paintPin(QPainter &painter)
{
    drawSegments(painter, {{9, 4, 15, 4},
                           {10, 4, 10, 11},
                           {14, 4, 14, 11},
                           {7, 14, 17, 14},
                           {10, 11, 7, 14},
                           {14, 11, 17, 14},
                           {12, 14, 12, 20}});
}

void paintBack(QPainter &painter)
{
    drawSegments(painter, {{20, 12, 4, 12}, {10, 6, 4, 12}, {10, 18, 4, 12}});
}

void paintOpenWindow(QPainter &painter)
{
    painter.drawRoundedRect(QRectF(4, 6, 14, 14), 2, 2);
    // The arrow's shaft passes through (18, 6), the corner of the window's bounds, and ends
    // outside it.
    drawSegments(painter, {{12, 12, 20, 4}, {14, 4, 20, 4}, {20, 4, 20, 10}});
}

void paintManage(QPainter &painter)
{
    painter.drawEllipse(QPointF(9, 8), 3.5, 3.5);
    painter.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
    painter.drawEllipse(QPointF(17.5, 16.5), 2.5, 2.5);
}

void paintPerson(QPainter &painter)
{
    painter.drawEllipse(QPointF(12, 8), 4, 4);
    // Only the upper half of the 12-unit box is drawn, so the shoulders run from y 14 down to y
    // 20.
    painter.drawArc(QRectF(5, 14, 14, 12), 0, 180 * 16);
}

void paintGroup(QPainter &painter)
{
    painter.drawEllipse(QPointF(9, 8), 3.5, 3.5);
    // The two shoulder arcs differ in height but share a base: 14 + 10 / 2 and 15 + 8 / 2 both
    // give 19.
    painter.drawArc(QRectF(3, 14, 12, 10), 0, 180 * 16);
    painter.drawEllipse(QPointF(16.5, 9), 3, 3);
    painter.drawArc(QRectF(12, 15, 10, 8), 0, 180 * 16);
}

void paintCamera(QPainter &painter)
{
    painter.drawRoundedRect(QRectF(3, 7, 18, 13), 2.5, 2.5);
    drawSegments(painter, {{8.5, 7, 10, 4.5}, {10, 4.5, 14, 4.5}, {14, 4.5, 15.5, 7}});
    // The lens sits at the centre of the body: 3 + 18 / 2 = 12 and 7 + 13 / 2 = 13.5.
    painter.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
}

void paintTrash(QPainter &painter)
{
    // The sides taper from 12 units wide under the lid to 9.6 at the base, so the bottom line must
    // match their lower ends.
    drawSegments(painter, {{4, 6.5, 20, 6.5},
                           {9.5, 6.5, 10, 4},
                           {10, 4, 14, 4},
                           {14, 4, 14.5, 6.5},
                           {6, 6.5, 7.2, 20},
                           {7.2, 20, 16.8, 20},
                           {16.8, 20, 18, 6.5},
                           {10, 10, 10, 16.5},
                           {14, 10, 14, 16.5}});
}

void paintCopy(QPainter &painter)
{
    painter.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
    // The rear sheet is left open: its outline stops at the left and top edges of the front sheet,
    // so no line runs across it.
    painter.drawPolyline(QPolygonF({QPointF(8, 16), QPointF(4, 16), QPointF(4, 3), QPointF(16, 3), QPointF(16, 8)}));
}

void paintEdit(QPainter &painter)
{
    painter.drawPolygon(
        QPolygonF({QPointF(15, 4.5), QPointF(19.5, 9), QPointF(9, 19.5), QPointF(4.5, 19.5), QPointF(4.5, 15)}));
    // Parallel to the pencil's upper end and 2 units in from it on both axes; drawPolygon closes
    // the outline by itself.
    painter.drawLine(QPointF(13, 6.5), QPointF(17.5, 11));
}

} // namespace

void paintGlyph(QPainter &painter, const QRectF &box, Glyph glyph, const QColor &colour)
{
    // Drawn on a 24-unit grid, pen widths included.
    const theme::IconCanvas canvas(painter, box);
    canvas.useGrid(24.0);
    canvas.stroke(colour, 2.0);
    // With no default case, compilers can warn when a new Glyph value has no painter here.
    switch (glyph) {
    case Glyph::search:
        return paintSearch(painter, false);
    case Glyph::searchOff:
        return paintSearch(painter, true);
    case Glyph::support:
        return paintSupport(painter);
    case Glyph::plus:
        return paintPlus(painter);
    case Glyph::chat:
        return paintChat(painter);
    case Glyph::send:
        return paintSend(painter);
    case Glyph::gamepad:
        return paintGamepad(painter);
    case Glyph::close:
        return paintClose(painter);
    case Glyph::reply:
        return paintReply(painter);
    case Glyph::pin:
        return paintPin(painter);
    case Glyph::back:
        return paintBack(painter);
    case Glyph::openWindow:
        return paintOpenWindow(painter);
    case Glyph::manage:
        return paintManage(painter);
    case Glyph::person:
        return paintPerson(painter);
    case Glyph::group:
        return paintGroup(painter);
    case Glyph::camera:
        return paintCamera(painter);
    case Glyph::trash:
        return paintTrash(painter);
    case Glyph::copy:
        return paintCopy(painter);
    case Glyph::edit:
        return paintEdit(painter);
    }
}

QPixmap glyphPixmap(Glyph glyph, const QColor &colour, int size)
{
    // The lambda holds references to this call's arguments, so it may only run before iconPixmap()
    // returns.
    return theme::iconPixmap(size,
                             [&](QPainter &painter, const QRectF &box) { paintGlyph(painter, box, glyph, colour); });
}

QIcon glyphIcon(Glyph glyph, const QColor &colour, int size)
{
    QIcon icon(glyphPixmap(glyph, colour, size));
    // Without a pixmap of its own for the disabled mode, Qt would derive one from the normal
    // picture; this one fixes the colour.
    icon.addPixmap(glyphPixmap(glyph, QColor(theme::messengerDisabledGlyph), size), QIcon::Disabled);
    return icon;
}

} // namespace velmoro::messenger_view
