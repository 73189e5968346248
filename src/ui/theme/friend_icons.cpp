/*
 * Turns a FriendGlyph value into strokes: the value indexes a table of small functions, and the
 * one found there draws the glyph. paintGlyph first builds the canvas, then sets the pen, then
 * calls the function, since all of them but qr draw with that pen. Coordinates are fractions of
 * the canvas square, so the shapes scale with the box. The canvas restores the painter when
 * paintGlyph returns, so a glyph may change the pen.
 */
#include "ui/theme/friend_icons.h"

#include "ui/theme/icon_canvas.h"

#include <QPainter>

#include <iterator>

namespace velmoro {

namespace {
namespace friend_glyph {

// Each draws one glyph on the canvas in the pen the canvas set.
using Painter = void (*)(QPainter &painter, const theme::IconCanvas &c, const QColor &colour);

// A head and shoulders centred on `cx`.
void head(QPainter &painter, const theme::IconCanvas &c, double cx)
{
    painter.drawEllipse(QRectF(c.at(cx - 0.16, 0.12), c.at(cx + 0.16, 0.44)));
    // Angles are sixteenths of a degree, counterclockwise from three o'clock, so the arc runs from
    // 20 to 160 degrees. The ellipse's box reaches down to 1.14, but the arc stays between about
    // 0.56 and 0.75, inside the square.
    painter.drawArc(QRectF(c.at(cx - 0.3, 0.56), c.at(cx + 0.3, 1.14)), 20 * 16, 140 * 16);
}

void personAdd(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    head(painter, c, 0.4);
    painter.drawLine(c.at(0.8, 0.3), c.at(0.8, 0.58));
    painter.drawLine(c.at(0.66, 0.44), c.at(0.94, 0.44));
}

void personRemove(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    head(painter, c, 0.4);
    painter.drawLine(c.at(0.66, 0.44), c.at(0.94, 0.44));
}

void check(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    painter.drawLine(c.at(0.2, 0.52), c.at(0.42, 0.74));
    painter.drawLine(c.at(0.42, 0.74), c.at(0.82, 0.3));
}

void close(QPainter &, const theme::IconCanvas &c, const QColor &)
{
    c.cross(0.26);
}

void chat(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    const double s = c.side();
    painter.drawRoundedRect(QRectF(c.at(0.12, 0.16), c.at(0.88, 0.7)), s * 0.12, s * 0.12);
    painter.drawLine(c.at(0.3, 0.7), c.at(0.22, 0.88));
    painter.drawLine(c.at(0.22, 0.88), c.at(0.46, 0.7));
}

void qr(QPainter &painter, const theme::IconCanvas &c, const QColor &colour)
{
    const double s = c.side();
    const QSizeF dot(s * 0.1, s * 0.1);
    // Replaces the round pen with a thinner one that has Qt's default square caps, so the frames
    // keep hard corners; a side of 28 gives a width of 2.
    painter.setPen(QPen(colour, std::max(1.2, s / 14)));
    for (const QPointF corner : {c.at(0.12, 0.12), c.at(0.58, 0.12), c.at(0.12, 0.58)}) {
        painter.drawRect(QRectF(corner, QSizeF(s * 0.3, s * 0.3)));
        painter.fillRect(QRectF(corner + QPointF(s * 0.1, s * 0.1), dot), colour);
    }
    painter.fillRect(QRectF(c.at(0.6, 0.6), dot), colour);
    painter.fillRect(QRectF(c.at(0.78, 0.78), dot), colour);
    painter.fillRect(QRectF(c.at(0.78, 0.6), dot), colour);
    painter.fillRect(QRectF(c.at(0.6, 0.78), dot), colour);
}

void copy(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    const double s = c.side();
    painter.drawRoundedRect(QRectF(c.at(0.32, 0.3), c.at(0.84, 0.88)), s * 0.06, s * 0.06);
    painter.drawLine(c.at(0.18, 0.7), c.at(0.18, 0.14));
    painter.drawLine(c.at(0.18, 0.14), c.at(0.64, 0.14));
}

void profile(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    head(painter, c, 0.5);
}

void refresh(QPainter &, const theme::IconCanvas &c, const QColor &)
{
    c.refreshArrow();
}

void people(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    head(painter, c, 0.36);
    painter.drawEllipse(QRectF(c.at(0.62, 0.18), c.at(0.86, 0.42)));
    // Stops at 140 degrees, not 160 as in head: the left end is then at x 0.65, just past the
    // first person's shoulders, which end at 0.64.
    painter.drawArc(QRectF(c.at(0.6, 0.58), c.at(1.0, 1.0)), 20 * 16, 120 * 16);
}

void outbox(QPainter &painter, const theme::IconCanvas &c, const QColor &)
{
    const double s = c.side();
    painter.drawRoundedRect(QRectF(c.at(0.1, 0.24), c.at(0.9, 0.8)), s * 0.06, s * 0.06);
    painter.drawLine(c.at(0.1, 0.28), c.at(0.5, 0.56));
    painter.drawLine(c.at(0.5, 0.56), c.at(0.9, 0.28));
}

void back(QPainter &, const theme::IconCanvas &c, const QColor &)
{
    c.backArrow(0.82);
}

// In the order of FriendGlyph.
constexpr Painter painters[] = {personAdd, personRemove, check,   close,  chat,   qr,
                                copy,      profile,      refresh, people, outbox, back};
// Checks the count only: entries in the wrong order still compile and draw the wrong glyph. `back`
// has to stay the last enumerator for the sum to hold.
static_assert(std::size(painters) == std::size_t(FriendGlyph::back) + 1, "one painter per friends glyph");

} // namespace friend_glyph
} // namespace

namespace friend_visuals {

void paintGlyph(QPainter &painter, const QRectF &box, FriendGlyph glyph, const QColor &colour)
{
    const theme::IconCanvas c(painter, box);
    c.stroke(colour, c.scaledWidth(1.5, 11));
    friend_glyph::painters[std::size_t(glyph)](painter, c, colour);
}

} // namespace friend_visuals

} // namespace velmoro
