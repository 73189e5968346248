/*
 * Declares the messenger's set of glyphs and the ways to obtain one in a chosen colour: painted
 * straight into a box with the caller's painter, or returned as an icon or pixmap of a given size.
 */
#pragma once
// The messenger's line icons, drawn in code.

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

namespace velmoro::messenger_view {

enum class Glyph {
    search,
    searchOff,
    support,
    plus,
    chat,
    send,
    gamepad,
    close,
    reply,
    pin,
    back,
    openWindow,
    manage,
    person,
    group,
    camera,
    trash,
    copy,
    edit
};

void paintGlyph(QPainter &painter, const QRectF &box, Glyph glyph, const QColor &colour);
QIcon glyphIcon(Glyph glyph, const QColor &colour, int size = 20);
QPixmap glyphPixmap(Glyph glyph, const QColor &colour, int size);

} // namespace velmoro::messenger_view
