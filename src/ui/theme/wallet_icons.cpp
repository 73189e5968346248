/*
 * Draws the wallet's pictures. coin brings its own pens and gradient from the theme's colours,
 * while glyph strokes a line drawing in the one colour it is given, and glyphIcon wraps it for
 * places that need a QIcon. Both coin and glyph lay out their shapes by the canvas's square, so
 * these scale with the box. spinner only adjusts its box and leaves the arc to the theme.
 */
#include "ui/theme/wallet_icons.h"

#include "ui/theme/icon_canvas.h"
#include "ui/theme/launcher_colours.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velmoro {

namespace wallet_paint {

void coin(QPainter &painter, const QRectF &box)
{
    const theme::IconCanvas c(painter, box);
    const double s = c.side();
    const QRectF &r = c.square();
    // Puts the light spot up and left of the middle: at a side of 100 it moves by 18 and 20, and
    // the fade to the deep colour takes 70.
    QRadialGradient fill(r.center() - QPointF(s * 0.18, s * 0.2), s * 0.7);
    fill.setColorAt(0, QColor::fromRgba(theme::walletCoinLight));
    fill.setColorAt(1, QColor::fromRgba(theme::walletCoinDeep));
    // The minimum keeps the rim visible on small coins: a side of 36 gives a width of 2, and below
    // 18 it stays at 1.
    painter.setPen(QPen(QColor::fromRgba(theme::walletCoinRim), std::max(1.0, s / 18)));
    painter.setBrush(fill);
    painter.drawEllipse(r.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
    painter.setPen(QPen(QColor::fromRgba(theme::walletCoinRing), std::max(1.0, s / 16)));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(r.adjusted(s * 0.2, s * 0.2, -s * 0.2, -s * 0.2));
    painter.setPen(QPen(Qt::white, std::max(1.2, s / 10), Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(r.adjusted(s * 0.34, s * 0.34, -s * 0.34, -s * 0.34));
}

void glyph(QPainter &painter, const QRectF &box, WalletGlyph glyph, const QColor &colour)
{
    const theme::IconCanvas c(painter, box);
    c.stroke(colour, c.scaledWidth(1.5, 11));
    const double s = c.side();
    switch (glyph) {
    case WalletGlyph::close:
        c.cross(0.25);
        break;
    case WalletGlyph::headset:
        painter.drawArc(QRectF(c.at(0.18, 0.14), c.at(0.82, 0.78)), 0, 180 * 16);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(c.at(0.14, 0.46), c.at(0.3, 0.72)), s * 0.05, s * 0.05);
        painter.drawRoundedRect(QRectF(c.at(0.7, 0.46), c.at(0.86, 0.72)), s * 0.05, s * 0.05);
        painter.setBrush(Qt::NoBrush);
        // A quarter turn from six o'clock to three o'clock; it starts at (0.58, 0.86), where the
        // next line joins it.
        painter.drawArc(QRectF(c.at(0.38, 0.5), c.at(0.78, 0.86)), 270 * 16, 90 * 16);
        painter.drawLine(c.at(0.58, 0.86), c.at(0.48, 0.86));
        break;
    case WalletGlyph::shield: {
        QPainterPath path(c.at(0.5, 0.1));
        path.lineTo(c.at(0.84, 0.22));
        path.cubicTo(c.at(0.84, 0.58), c.at(0.7, 0.78), c.at(0.5, 0.9));
        path.cubicTo(c.at(0.3, 0.78), c.at(0.16, 0.58), c.at(0.16, 0.22));
        path.closeSubpath();
        painter.drawPath(path);
        painter.drawLine(c.at(0.36, 0.5), c.at(0.47, 0.61));
        painter.drawLine(c.at(0.47, 0.61), c.at(0.66, 0.4));
        break;
    }
    case WalletGlyph::storefront:
        painter.drawLine(c.at(0.16, 0.2), c.at(0.84, 0.2));
        painter.drawLine(c.at(0.16, 0.2), c.at(0.1, 0.4));
        painter.drawLine(c.at(0.84, 0.2), c.at(0.9, 0.4));
        // Starting at 180 degrees draws the lower halves, so the three scallops hang from the line
        // at 0.4 down to 0.5.
        painter.drawArc(QRectF(c.at(0.1, 0.3), c.at(0.37, 0.5)), 180 * 16, 180 * 16);
        painter.drawArc(QRectF(c.at(0.37, 0.3), c.at(0.63, 0.5)), 180 * 16, 180 * 16);
        painter.drawArc(QRectF(c.at(0.63, 0.3), c.at(0.9, 0.5)), 180 * 16, 180 * 16);
        painter.drawLine(c.at(0.1, 0.4), c.at(0.9, 0.4));
        painter.drawLine(c.at(0.18, 0.5), c.at(0.18, 0.86));
        painter.drawLine(c.at(0.82, 0.5), c.at(0.82, 0.86));
        painter.drawLine(c.at(0.18, 0.86), c.at(0.82, 0.86));
        painter.drawRect(QRectF(c.at(0.42, 0.62), c.at(0.58, 0.86)));
        break;
    case WalletGlyph::refresh:
        c.refreshArrow();
        break;
    case WalletGlyph::back:
        c.backArrow(0.8);
        break;
    }
}

// The parameter is called kind because one named glyph would hide the function that the lambda
// calls.
QIcon glyphIcon(WalletGlyph kind, const QColor &colour, int side)
{
    return QIcon(
        theme::iconPixmap(side, [&](QPainter &painter, const QRectF &box) { glyph(painter, box, kind, colour); }));
}

void spinner(QPainter &painter, const QRectF &box, int angle, const QColor &colour, double width)
{
    // A stroke lies half on each side of its path, so the box shrinks by half the width: 1.25 per
    // side at the default 2.5.
    const double inset = width / 2;
    theme::paintSpinnerArc(painter, box.adjusted(inset, inset, -inset, -inset), angle, colour, width);
}

} // namespace wallet_paint

} // namespace velmoro
