/*
 * Draws the contents of a messenger row with QPainter: message bubbles, game invite cards, date
 * chips and the reply icon shown during a swipe. Nothing is laid out from scratch here.
 * Rectangles, wrapped lines and flags arrive ready in MessengerRowGeometry, and the helpers turn
 * them into fills and text. An invite card is painted from top to bottom, with the next y position
 * handed from one helper to the next, while a bubble goes from its ground through author, quote
 * and body to the footer. Most helpers leave their pen, brush and font set on the painter, so the
 * order of calls matters and later steps set what they need again.
 */
#include "ui/screens/messenger/messenger_message_row.h"

#include "core/l10n/launcher_localizations.h"
#include "ui/screens/messenger/messenger_swipe_reply.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/messenger_icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace velmoro::messenger_row {

namespace {

// Draws already wrapped lines one below the other with the painter's current font and pen, so the
// caller sets both first. There is no wrapping here: a line wider than `width` is cut at the
// rectangle's edge.
void messengerPaintLines(QPainter &painter, const MessengerWrappedText &text, QPoint topLeft, int width)
{
    const QFontMetrics metrics(painter.font());
    int y = topLeft.y();
    for (const QString &line : text.lines) {
        // A blank line draws nothing but still moves y down by one line height, which keeps empty
        // lines in a message. Carriage returns are taken out so that they are not drawn as glyphs.
        painter.drawText(QRect(topLeft.x(), y, width, text.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         line.trimmed().isEmpty() ? QString() : QString(line).remove(QLatin1Char('\r')));
        y += text.lineHeight;
    }
}

// A tick is a three-point stroke 8 px wide, and the next one starts 4 px further right, so two
// ticks overlap and span 12 px. Zero ticks draw nothing. The painter's state is saved because the
// pen and antialiasing are changed here.
void messengerPaintTicks(QPainter &painter, const QPointF &at, int ticks, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 0; i < ticks; ++i) {
        const qreal x = at.x() + i * 4;
        QPainterPath tick;
        tick.moveTo(x, at.y() + 4);
        tick.lineTo(x + 3, at.y() + 7);
        tick.lineTo(x + 8, at.y() + 1);
        painter.drawPath(tick);
    }
    painter.restore();
}

QPainterPath messengerBubblePath(const QRectF &box, bool mine, bool tail)
{
    // 16 px corners, the writer's bottom corner 4 px on a group's last bubble.
    const qreal r = 16;
    const qreal small = 4;
    // At most one corner is tightened, and it needs `tail`. With tail and mine set, br is 4 and bl
    // stays 16; with tail set for someone else's message it is the other way round; without tail
    // both are 16.
    const qreal bl = tail && !mine ? small : r;
    const qreal br = tail && mine ? small : r;
    QPainterPath path;
    // The outline runs clockwise and ends where it began, so both fill and border close. Each
    // curve takes the box's own corner as its control point, which rounds it from the straight
    // edge before to the one after.
    path.moveTo(box.left() + r, box.top());
    path.lineTo(box.right() - r, box.top());
    path.quadTo(box.right(), box.top(), box.right(), box.top() + r);
    path.lineTo(box.right(), box.bottom() - br);
    path.quadTo(box.right(), box.bottom(), box.right() - br, box.bottom());
    path.lineTo(box.left() + bl, box.bottom());
    path.quadTo(box.left(), box.bottom(), box.left(), box.bottom() - bl);
    path.lineTo(box.left(), box.top() + r);
    path.quadTo(box.left(), box.top(), box.left() + r, box.top());
    return path;
}

// The card's ground and its game icon, or the gamepad while the icon has not come.
void messengerPaintInviteGround(QPainter &painter, const MessengerRowGeometry &g, const QRect &local,
                                const QImage &icon)
{
    painter.setPen(QPen(QColor(theme::messengerInviteCardBorder), 1));
    painter.setBrush(QColor(g.mine ? theme::messengerInviteMine : theme::messengerBubbleOthers));
    // The half-pixel inset puts the middle of the 1 px border on pixel centres. Without it the
    // stroke would straddle two pixel rows and half of it would fall outside `local`.
    painter.drawRoundedRect(QRectF(local).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(theme::messengerInviteIconWell));
    painter.drawRoundedRect(g.iconRect, 10, 10);
    // A null image means there is no icon to show, so the glyph is drawn on the well painted just
    // above and the clipping below is skipped.
    if (icon.isNull()) {
        messenger_view::paintGlyph(painter, QRectF(g.iconRect).adjusted(14, 14, -14, -14),
                                   messenger_view::Glyph::gamepad, QColor(theme::messengerInviteGlyph));
        return;
    }
    // Scaled to cover the rounded square.
    painter.save();
    QPainterPath corners;
    corners.addRoundedRect(QRectF(g.iconRect), 10, 10);
    // Intersecting keeps any clip the painter already has, so a partial repaint stays within its
    // area. The restore() at the end lifts the rounded clip again for the texts that follow.
    painter.setClipPath(corners, Qt::IntersectClip);
    // Expanding keeps the proportions and fills the square completely. In a 60x60 square, a
    // 200x100 icon becomes 120x60; centred, it loses 30 px on the left and on the right to the
    // clip.
    const QSizeF scaled = QSizeF(icon.size()).scaled(QSizeF(g.iconRect.size()), Qt::KeepAspectRatioByExpanding);
    const QPointF centre = QRectF(g.iconRect).center();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRectF(centre.x() - scaled.width() / 2, centre.y() - scaled.height() / 2, scaled.width(), scaled.height()),
        icon);
    painter.restore();
}

// "Game invite" and the game's title beside the icon, the close cross of one's own card, the
// author line; returns where the lines below it start.
int messengerPaintInviteTexts(QPainter &painter, const MessengerRowGeometry &g, const QRect &local,
                              const QFontMetrics &small, const AppStrings &texts)
{
    // QRect::right() is the last pixel inside the rectangle, so adding 11 leaves a 10 px gap. The
    // widths below are measured from x = 0, which means `local` has to start at the left origin.
    const int textLeft = g.iconRect.right() + 11;
    // One's own card gives up 28 px more on the right, so the title does not run under the close
    // cross.
    const int textWidth = local.width() - textLeft - kMsgBubblePadX - (g.mine ? 28 : 0);
    painter.setFont(messengerSmallFont());
    painter.setPen(QColor(theme::messengerBubbleMutedText));
    painter.drawText(QRect(textLeft, g.iconRect.top(), textWidth, small.height()), Qt::AlignLeft, texts.gameInvite());
    painter.setFont(messengerBoldFont(14));
    painter.setPen(QColor(theme::messengerText));
    messengerPaintLines(painter, g.inviteTitleLines, QPoint(textLeft, g.iconRect.top() + small.height() + 2),
                        textWidth);
    if (g.mine)
        messenger_view::paintGlyph(painter, QRectF(g.deleteRect).adjusted(4, 4, -4, -4), messenger_view::Glyph::close,
                                   QColor(theme::messengerBubbleMutedText));
    // The author line starts 8 px below whichever reaches lower, the icon or the title. With the
    // icon from 10 to 66, a small line of 14 px and a title of 54 px, the title ends at 10 + 14 +
    // 2 + 54 = 80, so y becomes 88.
    int y = qMax(g.iconRect.bottom() + 1, g.iconRect.top() + small.height() + 2 + g.inviteTitleLines.height()) + 8;
    painter.setFont(messengerSmallFont());
    painter.setPen(QColor(theme::messengerText));
    painter.drawText(QRect(kMsgBubblePadX, y, local.width() - 2 * kMsgBubblePadX, small.height()), Qt::AlignLeft,
                     small.elidedText(g.inviteLine, Qt::ElideRight, local.width() - 2 * kMsgBubblePadX));
    return y + small.height() + 8;
}

// The expired note or "Join", then the failure line, from `y` down.
void messengerPaintInviteActions(QPainter &painter, const MessengerRowGeometry &g, const QRect &local, int y,
                                 const QFontMetrics &small, const AppStrings &texts)
{
    // Expiry wins over joining: an expired invite gets the note and no button, even if joinRect is
    // set. The note relies on the small font left on the painter by messengerPaintInviteTexts.
    if (g.expired) {
        painter.setPen(QColor(theme::messengerBubbleMutedText));
        painter.drawText(QRect(kMsgBubblePadX, y, local.width(), small.height()), Qt::AlignLeft, texts.inviteExpired());
        y += small.height() + 4;
    } else if (!g.joinRect.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(g.accepting ? theme::messengerJoinAccepting : theme::brandBlue));
        painter.drawRoundedRect(g.joinRect, 8, 8);
        painter.setFont(messengerBoldFont(13));
        painter.setPen(QColor(theme::messengerOnAccent));
        painter.drawText(g.joinRect, Qt::AlignCenter,
                         g.accepting ? texts.joinGame() + QStringLiteral(" …") : texts.joinGame());
        // bottom() is the last pixel inside the button, so adding 5 leaves 4 px before the failure
        // line, the same gap as after the expired note.
        y = g.joinRect.bottom() + 5;
    }
    if (g.failed) {
        // The button may have left its bold font on the painter, so the small one is set again.
        // With neither note nor button, this line takes the y passed in.
        painter.setFont(messengerSmallFont());
        painter.setPen(QColor(theme::messengerDanger));
        painter.drawText(QRect(kMsgBubblePadX, y, local.width(), small.height()), Qt::AlignLeft, texts.failedToSend());
    }
}

// The quoted author and text of a reply on their tinted ground, behind the accent bar.
void messengerPaintQuote(QPainter &painter, const MessengerRowGeometry &g)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme::messengerQuoteGround));
    painter.drawRoundedRect(g.quoteRect, 4, 4);
    painter.setBrush(QColor(theme::messengerQuoteAccent));
    // The bar is drawn over the rounded ground, so the ground's left corners look square. It still
    // uses the absent pen set above and therefore gets no outline.
    painter.drawRect(QRect(g.quoteRect.left(), g.quoteRect.top(), 3, g.quoteRect.height()));
    const QFontMetrics bold(messengerBoldFont());
    painter.setFont(messengerBoldFont());
    painter.setPen(QColor(theme::messengerText));
    // Text starts 9 px in, 6 px past the bar, and is 11 px narrower than the quote, which leaves 2
    // px free on the right. The author is elided to the same width.
    painter.drawText(QRect(g.quoteRect.left() + 9, g.quoteRect.top() + 4, g.quoteRect.width() - 11, bold.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     bold.elidedText(g.quoteAuthor, Qt::ElideRight, g.quoteRect.width() - 11));
    painter.setFont(messengerSmallFont());
    painter.setPen(QColor(theme::messengerBubbleMutedText));
    messengerPaintLines(painter, g.quote, QPoint(g.quoteRect.left() + 9, g.quoteRect.top() + 4 + bold.height()),
                        g.quoteRect.width() - 11);
}

// Right-aligned at the bubble's foot: the status, the clock and the ticks of one's own.
void messengerPaintFooter(QPainter &painter, const MessengerRowGeometry &g, const QString &clock, const QString &status)
{
    painter.setFont(messengerSmallFont());
    const QFontMetrics small(messengerSmallFont());
    // `right` is the edge just past the footer, and it moves left as each part is placed. The
    // ticks therefore come first, then the clock, then the status.
    int right = g.footerRect.right() + 1;
    if (g.tick) {
        // `g.tick` is both the condition and the number of ticks, and two of them turn blue. With
        // right at 200, two ticks cover 187 to 199 and the clock then ends at 182.
        messengerPaintTicks(painter, QPointF(right - 13, g.footerRect.top() + 2), g.tick,
                            QColor(g.tick == 2 ? theme::brandBlue : theme::messengerBubbleMutedText));
        right -= 18;
    }
    painter.setPen(QColor(theme::messengerBubbleMutedText));
    const int clockWidth = small.horizontalAdvance(clock);
    painter.drawText(QRect(right - clockWidth, g.footerRect.top(), clockWidth, small.height()), Qt::AlignRight, clock);
    if (!status.isEmpty()) {
        // The gap between status and clock is the width of two spaces in the small font, so it
        // follows the font size.
        right -= clockWidth + small.horizontalAdvance(QStringLiteral("  "));
        painter.setPen(QColor(g.failed ? theme::messengerDanger : theme::messengerBubbleMutedText));
        const int statusWidth = small.horizontalAdvance(status);
        painter.drawText(QRect(right - statusWidth, g.footerRect.top(), statusWidth, small.height()), Qt::AlignRight,
                         status);
    }
}

} // namespace

// Rounded ground first, then the text centred in the same rectangle. The chip's text and size come
// from the geometry, so nothing is elided here.
void messengerPaintDateChip(QPainter &painter, const MessengerRowGeometry &g)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(theme::messengerChipGround));
    painter.drawRoundedRect(g.chipRect, 12, 12);
    painter.setFont(messengerSmallFont());
    painter.setPen(QColor(theme::messengerBubbleMutedText));
    painter.drawText(g.chipRect, Qt::AlignCenter, g.chip);
}

// The reply icon behind a bubble dragged to the right, stronger as the reply nears.
void messengerPaintSwipeIcon(QPainter &painter, const QRect &bubble, double dragOffset)
{
    painter.save();
    painter.setOpacity(messenger_swipe::iconOpacity(dragOffset));
    // The circle keeps a fixed horizontal place while the bubble slides; the drag changes only its
    // opacity. Vertically it follows the bubble: QRect::center() gives a whole pixel, and 0.5
    // moves to the middle of that pixel. To appear behind the bubble it has to be painted before
    // it.
    const double radius = messenger_swipe::kIconRadius;
    const QRectF circle(kMsgSidePadding + messenger_swipe::kIconInset, bubble.center().y() - radius + 0.5, 2 * radius,
                        2 * radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(theme::messengerChipGround));
    painter.drawEllipse(circle);
    messenger_view::paintGlyph(painter, circle.adjusted(8, 8, -8, -8), messenger_view::Glyph::reply,
                               QColor(theme::messengerQuoteAccent));
    painter.restore();
}

// Paints the ground first, since its fill would cover the texts. One set of small-font metrics
// serves both text steps, and the y returned by the first places the note or the failure line of
// the second.
void messengerPaintInviteCard(QPainter &painter, const MessengerRowGeometry &g, const QRect &local, const QImage &icon,
                              const AppStrings &texts)
{
    messengerPaintInviteGround(painter, g, local, icon);
    const QFontMetrics small(messengerSmallFont());
    const int y = messengerPaintInviteTexts(painter, g, local, small, texts);
    messengerPaintInviteActions(painter, g, local, y, small, texts);
}

void messengerPaintBubble(QPainter &painter, const MessengerRowGeometry &g, const QRect &local, const QString &clock,
                          const QString &status)
{
    // Others' bubbles have a 1 px border and one's own have none. The half-pixel inset of the path
    // keeps that border sharp and inside `local`.
    painter.setPen(g.mine ? Qt::NoPen : QPen(QColor(theme::messengerBubbleBorder), 1));
    painter.setBrush(QColor(g.mine ? theme::messengerBubbleMine : theme::messengerBubbleOthers));
    painter.drawPath(messengerBubblePath(QRectF(local).adjusted(0.5, 0.5, -0.5, -0.5), g.mine, g.endsGroup));
    if (!g.author.isEmpty()) {
        painter.setFont(messengerBoldFont());
        painter.setPen(QColor(theme::brandBlue));
        painter.drawText(g.authorRect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(messengerBoldFont()).elidedText(g.author, Qt::ElideRight, g.authorRect.width()));
    }
    if (!g.quoteRect.isNull())
        messengerPaintQuote(painter, g);
    // A deleted message is set in italics and muted. Font and pen are set here again because the
    // author line and the quote may have changed both.
    QFont bodyFont = messengerBodyFont();
    bodyFont.setItalic(g.deleted);
    painter.setFont(bodyFont);
    painter.setPen(QColor(g.deleted ? theme::messengerBubbleMutedText : theme::messengerText));
    // drawText cuts at its rectangle, so the two extra pixels leave room for glyphs that reach
    // slightly past the body's width, as slanted ones can.
    messengerPaintLines(painter, g.body, g.bodyRect.topLeft(), g.bodyRect.width() + 2);
    messengerPaintFooter(painter, g, clock, status);
}

} // namespace velmoro::messenger_row
