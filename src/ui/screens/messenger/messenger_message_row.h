#pragma once
// How one row of the message list is laid out and painted: a bubble or a
// game-invite card, with the day's chip above it. The delegate sizes, paints
// and hit-tests rows through this one geometry, so the three never disagree.

#include <QFont>
#include <QModelIndex>
#include <QRect>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QImage;
class QPainter;

namespace velmoro {

class AppStrings;

namespace messenger_row {

inline constexpr int kMsgSidePadding = 12;
inline constexpr int kMsgBubblePadX = 12;
inline constexpr int kMsgBubblePadY = 8;
inline constexpr int kMsgChipBlock = 10 + 24 + 10;

QFont messengerBodyFont();
QFont messengerSmallFont();
QFont messengerBoldFont(int pixels = 13);

// Plain text wrapped at `width` (long words broken anywhere), at most `maxLines` lines
// (0: no limit), the last shown line cut with an ellipsis when text is left over.
struct MessengerWrappedText {
    QStringList lines;
    int lineHeight = 0;
    int widest = 0;
    int height() const { return int(lines.size()) * lineHeight; }
};
MessengerWrappedText messengerWrap(const QString &text, const QFont &font, int width, int maxLines = 0);

// Everything a row shows and where, worked out once for paint, size and clicks.
struct MessengerRowGeometry {
    bool invite = false;
    bool mine = false;
    QString chip;
    QRect chipRect;
    QRect bubble;
    int height = 0;
    // bubble contents
    QString author;
    QRect authorRect;
    QString quoteAuthor;
    MessengerWrappedText quote;
    QRect quoteRect;
    MessengerWrappedText body;
    QRect bodyRect;
    bool deleted = false;
    QString footer;
    int tick = 0;
    QRect footerRect;
    bool failed = false;
    bool startsGroup = true;
    bool endsGroup = true;
    // invite card
    QString inviteTitle;
    MessengerWrappedText inviteTitleLines;
    QString inviteLine;
    QRect iconRect;
    QRect joinRect;
    QRect deleteRect;
    bool expired = false;
    bool accepting = false;
};

// The widths a row is laid out for: its view's viewport and window.
struct MessengerRowRoom {
    int viewportWidth = 600;
    int windowWidth = 600;
    bool wide = false;
    // The viewport less the side paddings, never below 80.
    int room = 0;
};
MessengerRowRoom messengerRowRoom(const QAbstractItemView *view);
// The row at `index` of a message list model, laid out for `view`.
MessengerRowGeometry messengerRowGeometry(const QModelIndex &index, const QAbstractItemView *view);

// Painting, in the row's coordinates (chip, swipe icon) or the bubble's (`local`).
void messengerPaintDateChip(QPainter &painter, const MessengerRowGeometry &g);
// The reply icon behind a bubble dragged to the right, stronger as the reply nears.
void messengerPaintSwipeIcon(QPainter &painter, const QRect &bubble, double dragOffset);
// `icon` null: the gamepad stands in.
void messengerPaintInviteCard(QPainter &painter, const MessengerRowGeometry &g, const QRect &local, const QImage &icon,
                              const AppStrings &texts);
void messengerPaintBubble(QPainter &painter, const MessengerRowGeometry &g, const QRect &local, const QString &clock,
                          const QString &status);

} // namespace messenger_row

} // namespace velmoro
