#pragma once
// Every avatar in the launcher: a letter on a filled circle or rounded square,
// replaced by the person's picture once it is there. Each screen keeps its own
// colours and letter font; the shape, the crop and the letter rule are shared.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;
class QRectF;

namespace velmoro {

// The letter an avatar shows: the first grapheme of the trimmed name upper-cased
// (an emoji, a surrogate pair or a letter with its combining marks stays whole),
// or `blank` for a blank name. Screens differ there: lists of people show "?",
// the developer tile and the sidebar's own tile show nothing.
QString initialOf(const QString &name, const QString &blank = QStringLiteral("?"));

struct AvatarLook {
    QColor fill;
    QColor ink;
    QFont font;
    // Corner radius; below zero the avatar is a circle.
    double radius = -1;
};

// Paints `picture` cropped to cover `box`, its corners rounded by `radius`
// (below zero: a circle), centred.
void paintCover(QPainter &painter, const QRectF &box, double radius, const QImage &picture);

// Paints `picture` cropped to cover `box` in the avatar's shape, or, while
// there is none, `look.fill` with `initial` centred on it.
void paintAvatar(QPainter &painter, const QRectF &box, const AvatarLook &look, const QString &initial,
                 const QImage &picture);

} // namespace velmoro
