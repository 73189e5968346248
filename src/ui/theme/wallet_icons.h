#pragma once
// The wallet's drawings: our own Ormel coin, its line glyphs and the spinner.

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

namespace velmoro {

enum class WalletGlyph { close, headset, shield, storefront, refresh, back };

namespace wallet_paint {
// Our own Ormel coin filling `box`.
void coin(QPainter &painter, const QRectF &box);
void glyph(QPainter &painter, const QRectF &box, WalletGlyph glyph, const QColor &colour);
QIcon glyphIcon(WalletGlyph glyph, const QColor &colour, int side);
// A three-quarter ring turned by `angle` degrees.
void spinner(QPainter &painter, const QRectF &box, int angle, const QColor &colour, double width = 2.5);
} // namespace wallet_paint

} // namespace velmoro
