/*
 * Draws avatars with a QPainter and derives the letter shown when there is no picture. Picture and
 * letter are clipped to the same outline from shapeOf(), so the edge stays put when one replaces
 * the other. Both paint functions save and restore the painter, so clip, font and pen never leak
 * to the caller.
 */
#include "ui/widgets/avatar_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace velmoro {

QString initialOf(const QString &name, const QString &blank)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return blank;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    // The fallback of 1 covers the finder's -1 for no boundary. Upper-casing may lengthen the
    // result: "ß" gives "SS".
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

namespace {

QPainterPath shapeOf(const QRectF &box, double radius)
{
    QPainterPath shape;
    if (radius < 0)
        shape.addEllipse(box);
    else
        shape.addRoundedRect(box, radius, radius);
    return shape;
}

} // namespace

void paintCover(QPainter &painter, const QRectF &box, double radius, const QImage &picture)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(shapeOf(box, radius), Qt::IntersectClip);
    // A 200x100 picture in a 50x50 box scales to 100x50, so 25 overhangs on each side and the clip
    // cuts it off.
    const QSizeF scaled = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                             scaled.width(), scaled.height()),
                      picture);
    painter.restore();
}

void paintAvatar(QPainter &painter, const QRectF &box, const AvatarLook &look, const QString &initial,
                 const QImage &picture)
{
    if (!picture.isNull()) {
        paintCover(painter, box, look.radius, picture);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shapeOf(box, look.radius), Qt::IntersectClip);
    painter.fillRect(box, look.fill);
    painter.setFont(look.font);
    painter.setPen(look.ink);
    painter.drawText(box, Qt::AlignCenter, initial);
    painter.restore();
}

} // namespace velmoro
