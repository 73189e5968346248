/*
 * Sizes, paints and hit-tests the rows of a message list for an item view. sizeHint() answers from
 * a table of heights kept per message record and fills a gap with either a guess from the text's
 * length or a full layout by messengerRowGeometry(). paint() runs that layout anyway, so it also
 * replaces a guessed height with the measured one and signals heightsCorrected() when the two
 * differ. That signal then stays silent until the owner calls correctionsApplied(). Clicks on a
 * card's buttons are tested against rectangles from the same layout and leave as joinPressed() or
 * deletePressed().
 */
#include "ui/screens/messenger/messenger_message_list.h"

#include "core/utils/shown_text.h"
#include "ui/screens/messenger/messenger_message_row.h"
#include "ui/screens/messenger/messenger_swipe_reply.h"
#include "ui/screens/messenger/messenger_view_rules.h"
#include "ui/theme/focus_ring.h"
#include "ui/widgets/network_image_cache.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velmoro {

using namespace messenger_row;

// ---- delegate ---------------------------------------------------------------------------

MessengerMessageDelegate::MessengerMessageDelegate(QAbstractItemView *view, NetworkImageCache *images)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_images(images)
{
    // Font metrics are read once here because estimatedHeight() runs for many rows; they have to
    // come from the same fonts the row layout uses.
    const QFontMetrics body(messengerBodyFont());
    m_bodyLineHeight = body.height();
    m_bodyCharWidth = body.averageCharWidth();
    m_smallLineHeight = QFontMetrics(messengerSmallFont()).height();
    m_boldLineHeight = QFontMetrics(messengerBoldFont()).height();
}

int MessengerMessageDelegate::estimatedHeight(const MessengerMessage &message, int viewportWidth, int windowWidth) const
{
    // The bubble's rule, with the text's lines guessed from its length.
    const bool wide = windowWidth >= messenger_view::kWideLayoutWidth;
    // These limits repeat those of messengerBubbleGeometry() and have to change with them. In a
    // wide window with a 600 pixel viewport, room is 576 and innerMax is 420 - 24 = 396; at 7
    // pixels a character that makes about 56.6 characters a line.
    const int room = qMax(80, viewportWidth - 2 * kMsgSidePadding);
    const int innerMax = qMax(40, qMin(room, wide ? 420 : int(windowWidth * 0.75)) - 2 * kMsgBubblePadX);
    const double perLine = qMax(1.0, innerMax / qMax(1.0, m_bodyCharWidth));
    // As much of the text as a bubble shows.
    const QStringView text = QStringView(message.text()).left(shown_text::kMaxBody);
    int lines = 0;
    int paragraph = 0;
    // The loop runs one step past the text so that the last paragraph is closed too. A
    // 120-character paragraph at 56.6 a line counts ceil(2.12) = 3 lines, and an empty one, or an
    // empty text, counts 1.
    for (qsizetype at = 0; at <= text.size() && lines < shown_text::kMaxBodyLines; ++at) {
        if (at == text.size() || text.at(at) == QLatin1Char('\n')) {
            lines += qMax(1, int(std::ceil(paragraph / perLine)));
            paragraph = 0;
        } else {
            ++paragraph;
        }
    }
    // One long paragraph can carry the count past the limit before the loop stops.
    lines = qMin(lines, shown_text::kMaxBodyLines);
    // The sum for a plain bubble inside a group: padding, body, gap, footer, padding and the 2
    // pixels below it. The author line, the date chip and the wider gap after a group are left
    // out; painting the row corrects the height for them.
    int height = kMsgBubblePadY + lines * m_bodyLineHeight + 2 + m_smallLineHeight + kMsgBubblePadY + 2;
    // A reply gains a quote block with one line of quote, less one body line for the quote's line
    // in the raw text.
    if (text.startsWith(QStringLiteral("\u21A9 @")))
        height += 4 + m_boldLineHeight + m_smallLineHeight + 4 + 7 - m_bodyLineHeight;
    return height;
}

int MessengerMessageDelegate::windowWidth(int viewportWidth) const
{
    // The window's width changes only with the viewport's in every layout that
    // holds the list; looking it up for each row of a long chat is not free.
    if (m_windowWidth < 0 || m_windowWidthAt != viewportWidth) {
        m_windowWidth = m_view && m_view->window() ? m_view->window()->width() : viewportWidth;
        m_windowWidthAt = viewportWidth;
    }
    return m_windowWidth;
}

QSize MessengerMessageDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int viewportWidth = m_view ? m_view->viewport()->width() : 600;
    // The cast is repeated only when the model changes, as one layout asks for many rows in turn.
    if (index.model() != m_lastModel) {
        m_lastModel = index.model();
        m_lastMessageModel = dynamic_cast<const MessengerMessageListModel *>(index.model());
    }
    const MessengerMessageListModel *model = m_lastMessageModel;
    const int row = index.row();
    if (!model || row < 0 || row >= model->rowCount())
        return QSize(viewportWidth, 0);
    // A layout of a long chat asks every row: the known ones are answered without copying a record.
    const QList<MessengerMessagePtr> &rows = model->rows();
    const MessengerMessagePtr &message = rows.at(row);
    const MessengerMessage *previous = row > 0 ? rows.at(row - 1).get() : nullptr;
    const MessengerMessage *next = row + 1 < rows.size() ? rows.at(row + 1).get() : nullptr;
    const int windowWidth = this->windowWidth(viewportWidth);
    const int stamp = model->heightStamp();
    const bool expired = message->gameInvite() && message->gameInvite()->isExpired();
    // The raw address works as a key because the entry holds the record itself: the address cannot
    // pass to another message while the entry exists. The same goes for the neighbours, so a
    // replaced record, even with the same id, finds no match and the row is sized anew.
    const auto known = m_heights.constFind(message.get());
    if (known != m_heights.constEnd() && known->previous.get() == previous && known->next.get() == next
        && known->viewportWidth == viewportWidth && known->windowWidth == windowWidth && known->stamp == stamp
        && known->expired == expired)
        return QSize(viewportWidth, known->height);
    HeightEntry entry;
    entry.message = message;
    entry.previous = model->messageAt(row - 1);
    entry.next = model->messageAt(row + 1);
    entry.viewportWidth = viewportWidth;
    entry.windowWidth = windowWidth;
    entry.stamp = stamp;
    entry.expired = expired;
    const int count = int(rows.size());
    // With 500 rows, text rows 0 to 419 are estimated and the last 80 are measured; with 299 every
    // row is measured. Invites are always measured, as the estimate follows the bubble's sums
    // only.
    entry.estimated =
        count >= kEstimateFromRows && row < count - kExactRowsAtEnd && message->kind() == MessengerMessageKind::text;
    entry.height = entry.estimated ? estimatedHeight(*message, viewportWidth, windowWidth)
                                   : messengerRowGeometry(index, m_view).height;
    // Records that left the list would stay alive in here: start over now and then.
    if (m_heights.size() > 2 * count + 256)
        m_heights.clear();
    m_heights.insert(message.get(), entry);
    return QSize(viewportWidth, entry.height);
}

void MessengerMessageDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const auto *model = dynamic_cast<const MessengerMessageListModel *>(index.model());
    if (!model || !model->messageAt(index.row()))
        return;
    const MessengerRowGeometry g = messengerRowGeometry(index, m_view);
    keepMeasuredHeight(model->messageAt(index.row()).get(), g.height);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(option.rect.topLeft());
    if (!g.chip.isEmpty())
        messengerPaintDateChip(*painter, g);
    // Invite cards are never dragged. The offset moves only the bubble: the chip and the reply
    // icon are painted before the second translate and stay in place.
    const double dragOffset =
        !g.invite && m_dragOffsetOf ? m_dragOffsetOf(index.data(MessengerMessageListModel::KeyRole).toString()) : 0;
    if (dragOffset > messenger_swipe::kIconFrom)
        messengerPaintSwipeIcon(*painter, g.bubble, dragOffset);
    painter->translate(QPointF(g.bubble.topLeft()) + QPointF(dragOffset, 0));
    const QRect local(0, 0, g.bubble.width(), g.bubble.height());
    if (g.invite)
        messengerPaintInviteCard(*painter, g, local, inviteIcon(index, g.iconRect, *painter), model->strings());
    else
        messengerPaintBubble(*painter, g, local, index.data(MessengerMessageListModel::ClockRole).toString(),
                             index.data(MessengerMessageListModel::StatusRole).toString());
    // The keyboard's message.
    if (m_view && theme::focusRingShown(m_view) && m_view->currentIndex() == index)
        theme::paintFocusRing(*painter, QRectF(local).adjusted(-3, -3, 3, 3), 18);
    painter->restore();
}

void MessengerMessageDelegate::keepMeasuredHeight(const MessengerMessage *message, int height) const
{
    // An estimated row on screen gets its measured height; the view lays out again once.
    const auto known = m_heights.find(message);
    if (known == m_heights.end() || !known->estimated)
        return;
    // Cleared even when the guess was right, so later paints of this row return above.
    known->estimated = false;
    if (known->height == height)
        return;
    known->height = height;
    // Several rows may be corrected in one pass, and one new layout serves them all. The signal
    // goes out from within paint(), so a directly connected slot runs before the row is drawn.
    if (!m_correctionPending) {
        m_correctionPending = true;
        emit const_cast<MessengerMessageDelegate *>(this)->heightsCorrected();
    }
}

QImage MessengerMessageDelegate::inviteIcon(const QModelIndex &index, const QRect &iconRect,
                                            const QPainter &painter) const
{
    const QString iconUrl = index.data(MessengerMessageListModel::InviteIconRole).toString();
    // The width to decode follows the device's pixel ratio. Without a cache or an address the null
    // image makes the card paint its gamepad.
    return m_images && !iconUrl.isEmpty() ? m_images->image(
               iconUrl, NetworkImageCache::decodeWidth(iconRect.width(), painter.device()->devicePixelRatioF()))
                                          : QImage();
}

QRect MessengerMessageDelegate::bubbleRect(const QModelIndex &index, const QRect &rowRect) const
{
    const MessengerRowGeometry g = messengerRowGeometry(index, m_view);
    // The bubble is already in row coordinates, so one shift is enough. No drag offset is added:
    // the result is the bubble at rest.
    return g.bubble.translated(rowRect.topLeft());
}

QRect MessengerMessageDelegate::gameIconRect(const QModelIndex &index, const QRect &rowRect) const
{
    const MessengerRowGeometry g = messengerRowGeometry(index, m_view);
    if (!g.invite)
        return {};
    // The icon is placed relative to its card, so both origins are added: an icon at (12, 12) in a
    // card at (12, 44) of a row at (0, 200) lands at (24, 256).
    return g.iconRect.translated(g.bubble.topLeft() + rowRect.topLeft());
}

QRect MessengerMessageDelegate::joinButtonRect(const QModelIndex &index, const QRect &rowRect) const
{
    const MessengerRowGeometry g = messengerRowGeometry(index, m_view);
    // Text bubbles, one's own cards and expired cards have no such button. The empty result
    // contains no point, so editorEvent() needs no check of its own.
    if (g.joinRect.isNull())
        return {};
    return g.joinRect.translated(g.bubble.topLeft() + rowRect.topLeft());
}

QRect MessengerMessageDelegate::deleteButtonRect(const QModelIndex &index, const QRect &rowRect) const
{
    const MessengerRowGeometry g = messengerRowGeometry(index, m_view);
    // Only one's own cards have this button, so it never meets the join button on one card.
    if (g.deleteRect.isNull())
        return {};
    return g.deleteRect.translated(g.bubble.topLeft() + rowRect.topLeft());
}

bool MessengerMessageDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                           const QModelIndex &index)
{
    // Only a release can press a button; returning false for the rest leaves those events to the
    // view.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !index.data(MessengerMessageListModel::IsInviteRole).toBool())
        return false;
    const QPoint at = mouse->position().toPoint();
    // While InviteAcceptingRole is true a click on the button is ignored, which keeps a second
    // click from emitting joinPressed() again.
    if (joinButtonRect(index, option.rect).contains(at)
        && !index.data(MessengerMessageListModel::InviteAcceptingRole).toBool()) {
        emit joinPressed(index);
        return true;
    }
    if (deleteButtonRect(index, option.rect).contains(at)) {
        emit deletePressed(index);
        return true;
    }
    return false;
}

} // namespace velmoro
