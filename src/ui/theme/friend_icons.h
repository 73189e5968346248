#pragma once
// The friends screens' line icons: adding and removing people, chat, invite
// code, copy, refresh and the list's tabs.

class QColor;
class QPainter;
class QRectF;

namespace velmoro {

enum class FriendGlyph {
    personAdd,
    personRemove,
    check,
    close,
    chat,
    qr,
    copy,
    profile,
    refresh,
    people,
    outbox,
    back
};

namespace friend_visuals {
void paintGlyph(QPainter &painter, const QRectF &box, FriendGlyph glyph, const QColor &colour);
} // namespace friend_visuals

} // namespace velmoro
