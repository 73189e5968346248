/*
 * Paints one shell icon into a box. paintIcon wraps the painter and the box in a canvas, lets the
 * canvas set the stroke, then calls the drawing function found in a table under the enum's value.
 * The functions place their points by fractions through the canvas and take radii as a share of
 * its side, so a drawing follows the size it is given. The refresh and back arrows come from the
 * canvas itself, which the wallet's glyphs use as well.
 */
#include "ui/theme/shell_icons.h"

#include "ui/theme/icon_canvas.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <iterator>

namespace velmoro {

namespace {
namespace shell_glyph {

// Each draws one icon on the canvas in the pen the canvas set.
using Painter = void (*)(QPainter &painter, const theme::IconCanvas &c, const QColor &colour);

void house(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    QPainterPath p;
    p.moveTo(c.at(0.12, 0.48));
    p.lineTo(c.at(0.5, 0.14));
    p.lineTo(c.at(0.88, 0.48));
    painter.drawPath(p);
    painter.drawRect(QRectF(c.at(0.24, 0.44), c.at(0.76, 0.86)));
}

void search(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    painter.drawEllipse(QRectF(c.at(0.14, 0.14), c.at(0.66, 0.66)));
    // The lens is centred on 0.4 with a radius of 0.26, so its edge crosses the diagonal near
    // 0.58; the handle carries on outward from just beyond it.
    painter.drawLine(c.at(0.62, 0.62), c.at(0.86, 0.86));
}

void images(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    const double s = c.side();
    painter.drawRoundedRect(QRectF(c.at(0.12, 0.2), c.at(0.88, 0.8)), s * 0.08, s * 0.08);
    painter.drawLine(c.at(0.2, 0.72), c.at(0.42, 0.5));
    painter.drawLine(c.at(0.42, 0.5), c.at(0.58, 0.64));
    painter.drawLine(c.at(0.58, 0.64), c.at(0.8, 0.42));
}

void factCheck(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    const double s = c.side();
    painter.drawRoundedRect(QRectF(c.at(0.12, 0.18), c.at(0.88, 0.82)), s * 0.08, s * 0.08);
    painter.drawLine(c.at(0.24, 0.36), c.at(0.5, 0.36));
    painter.drawLine(c.at(0.24, 0.52), c.at(0.44, 0.52));
    painter.drawLine(c.at(0.54, 0.58), c.at(0.64, 0.68));
    painter.drawLine(c.at(0.64, 0.68), c.at(0.8, 0.44));
}

void settings(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    const double s = c.side();
    painter.drawEllipse(QRectF(c.at(0.36, 0.36), c.at(0.64, 0.64)));
    // Eight teeth, 45 degrees apart, each the same upright line turned about the centre. They run
    // from 0.24 to 0.4 of the side, clear of the hub's radius of 0.14. Save and restore keep every
    // angle absolute; without them the moves and turns would add up from one tooth to the next.
    for (int i = 0; i < 8; ++i) {
        painter.save();
        painter.translate(c.square().center());
        painter.rotate(i * 45);
        painter.drawLine(QPointF(0, -s * 0.24), QPointF(0, -s * 0.4));
        painter.restore();
    }
}

void message(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    const double s = c.side();
    QPainterPath p;
    p.addRoundedRect(QRectF(c.at(0.12, 0.16), c.at(0.88, 0.7)), s * 0.1, s * 0.1);
    painter.drawPath(p);
    // The tail's two lines start on the bubble's bottom edge at 0.7, which stays drawn across the
    // opening.
    painter.drawLine(c.at(0.3, 0.7), c.at(0.22, 0.88));
    painter.drawLine(c.at(0.22, 0.88), c.at(0.46, 0.7));
}

void users(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    painter.drawEllipse(QRectF(c.at(0.18, 0.16), c.at(0.5, 0.48)));
    // The box reaches 1.1, below the canvas, but only the upper half of the ellipse is drawn, and
    // that ends at its middle, 0.83.
    painter.drawArc(QRectF(c.at(0.06, 0.56), c.at(0.62, 1.1)), 0, 180 * 16);
    painter.drawEllipse(QRectF(c.at(0.56, 0.2), c.at(0.82, 0.46)));
    painter.drawArc(QRectF(c.at(0.56, 0.58), c.at(0.96, 1.0)), 0, 180 * 16);
}

// A whole figure with arms and legs, unlike the head and shoulders that user and users draw.
void person(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    painter.drawEllipse(QRectF(c.at(0.4, 0.06), c.at(0.6, 0.26)));
    painter.drawLine(c.at(0.5, 0.32), c.at(0.5, 0.62));
    painter.drawLine(c.at(0.22, 0.4), c.at(0.78, 0.4));
    painter.drawLine(c.at(0.5, 0.62), c.at(0.34, 0.92));
    painter.drawLine(c.at(0.5, 0.62), c.at(0.66, 0.92));
}

void user(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    painter.drawEllipse(QRectF(c.at(0.32, 0.12), c.at(0.68, 0.48)));
    painter.drawArc(QRectF(c.at(0.16, 0.58), c.at(0.84, 1.22)), 0, 180 * 16);
}

void logOut(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    painter.drawLine(c.at(0.4, 0.16), c.at(0.16, 0.16));
    painter.drawLine(c.at(0.16, 0.16), c.at(0.16, 0.84));
    painter.drawLine(c.at(0.16, 0.84), c.at(0.4, 0.84));
    painter.drawLine(c.at(0.4, 0.5), c.at(0.86, 0.5));
    painter.drawLine(c.at(0.7, 0.32), c.at(0.86, 0.5));
    painter.drawLine(c.at(0.7, 0.68), c.at(0.86, 0.5));
}

// The canvas already holds the painter it was made with, so the painter argument stays unnamed
// here and in back.
void refresh(QPainter &, const theme::IconCanvas &c, const QColor &)
{
    c.refreshArrow();
}

void download(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    painter.drawLine(c.at(0.5, 0.14), c.at(0.5, 0.64));
    painter.drawLine(c.at(0.3, 0.46), c.at(0.5, 0.64));
    painter.drawLine(c.at(0.7, 0.46), c.at(0.5, 0.64));
    painter.drawLine(c.at(0.18, 0.84), c.at(0.82, 0.84));
}

void gamepad(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    const double s = c.side();
    painter.drawRoundedRect(QRectF(c.at(0.08, 0.3), c.at(0.92, 0.74)), s * 0.18, s * 0.18);
    painter.drawLine(c.at(0.24, 0.52), c.at(0.4, 0.52));
    painter.drawLine(c.at(0.32, 0.44), c.at(0.32, 0.6));
    // A point takes its size from the pen, so the two buttons grow and shrink with the stroke.
    painter.drawPoint(c.at(0.66, 0.46));
    painter.drawPoint(c.at(0.74, 0.56));
}

void star(QPainter &painter, const theme::IconCanvas &c, const QColor &colour)
{
    const double s = c.side();
    const QPointF centre = c.square().center();
    QPainterPath p;
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, alternate between tips at 0.44 of the side and notches at
        // 0.19. Since y grows downward, starting at -90 degrees puts the first tip straight above
        // the centre; i = 1 then gives a notch at -54 degrees, up and to the right.
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double radius = (i % 2 == 0 ? 0.44 : 0.19) * s;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            p.moveTo(point);
        else
            p.lineTo(point);
    }
    p.closeSubpath();
    painter.setBrush(colour);
    painter.drawPath(p);
}

void chevron(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    painter.drawLine(c.at(0.38, 0.22), c.at(0.64, 0.5));
    painter.drawLine(c.at(0.64, 0.5), c.at(0.38, 0.78));
}

void back(QPainter &, const theme::IconCanvas &c, const QColor &)
{
    c.backArrow(0.8);
}

void plus(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    painter.drawLine(c.at(0.5, 0.22), c.at(0.5, 0.78));
    painter.drawLine(c.at(0.22, 0.5), c.at(0.78, 0.5));
}

void dots(QPainter &painter, const theme::IconCanvas &c, const QColor &colour)
{
    const double s = c.side();
    // The pen still outlines each filled dot, so it shows larger than its radius of 0.05 of the
    // side by half the stroke.
    painter.setBrush(colour);
    for (double x : {0.25, 0.5, 0.75})
        for (double y : {0.25, 0.5, 0.75})
            painter.drawEllipse(c.at(x, y), s * 0.05, s * 0.05);
}

// In the order of ShellIcon.
constexpr Painter painters[] = {house,  search,  images,   factCheck, settings, message, users, person, user,
                                logOut, refresh, download, gamepad,   star,     chevron, back,  plus,   dots};
// dots is the last value, 17, so the table must hold 18 painters. If a value is added after dots,
// this line has to name the new last one; otherwise a value without a painter would pass the check
// and index past the end.
static_assert(std::size(painters) == std::size_t(ShellIcon::dots) + 1, "one painter per shell icon");

} // namespace shell_glyph
} // namespace

namespace shell_chrome {

void paintIcon(QPainter &painter, const QRectF &box, ShellIcon icon, const QColor &colour)
{
    const theme::IconCanvas c(painter, box);
    // Must run before the drawing function: none of them sets a pen, and star and dots add only a
    // brush.
    c.stroke(colour, c.scaledWidth(1.5, 12));
    // The value is used as an index without a range check, so icon must be one of the named
    // ShellIcon values.
    shell_glyph::painters[std::size_t(icon)](painter, c, colour);
}

} // namespace shell_chrome

} // namespace velmoro
