/*
 * Works out where the parts of a message row go, before anything is painted.
 * messengerRowGeometry() reads the row through the model's roles, places the date chip and hands
 * the rest to the card or the bubble layout. These stack their parts downwards with a running y
 * and finish with the bubble's box and the row's height. Text is wrapped before it is placed,
 * since its line count and widest line decide those sizes. The chip and the bubble are in row
 * coordinates; what lies inside a bubble is relative to the bubble's corner.
 */
#include "ui/screens/messenger/messenger_message_row.h"

#include "core/utils/shown_text.h"
#include "ui/screens/messenger/messenger_message_list.h"
#include "ui/screens/messenger/messenger_view_rules.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QTextLayout>

#include <cmath>

namespace velmoro::messenger_row {

QFont messengerBodyFont()
{
    // Sized in pixels, like the fixed boxes and gaps of the layout. The delegate's estimate
    // measures this font as well, so a change here reaches both.
    QFont font;
    font.setPixelSize(14);
    return font;
}

QFont messengerSmallFont()
{
    QFont font;
    font.setPixelSize(11);
    return font;
}

QFont messengerBoldFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(QFont::DemiBold);
    return font;
}

MessengerWrappedText messengerWrap(const QString &text, const QFont &font, int width, int maxLines)
{
    MessengerWrappedText wrapped;
    const QFontMetrics metrics(font);
    wrapped.lineHeight = metrics.height();
    // A floor for narrow rows, where the icon and the delete button can leave a title little or no
    // width.
    width = qMax(10, width);
    // An empty text still splits into one empty paragraph, so the result has at least one line.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    // The last allowed line takes the rest of the text, cut.
    const auto takeRest = [&](int at, qsizetype from) {
        // What is left of this paragraph and the ones after it is joined with spaces into one
        // line; elidedText() cuts it only when it is wider than `width`.
        QString rest = paragraphs[at].mid(from);
        if (at + 1 < paragraphs.size())
            rest += QLatin1Char(' ') + QStringList(paragraphs.mid(at + 1)).join(QLatin1Char(' '));
        wrapped.lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
        wrapped.widest = qMax(wrapped.widest, metrics.horizontalAdvance(wrapped.lines.back()));
    };
    // True when exactly one more line may be added; without a limit it is never true.
    const auto full = [&] { return maxLines > 0 && wrapped.lines.size() == maxLines - 1; };
    for (int at = 0; at < paragraphs.size(); ++at) {
        const QString &paragraph = paragraphs[at];
        // The last line has to speak for the later paragraphs too: with a limit of 2, the
        // paragraphs "a", "b" and "c" become the lines "a" and "b c".
        if (full() && at + 1 < paragraphs.size()) {
            takeRest(at, 0);
            return wrapped;
        }
        // A blank line keeps its height, though there is no text to lay out for it.
        if (paragraph.isEmpty()) {
            wrapped.lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before textLength() is read, as it decides where the line
            // ends.
            line.setLineWidth(width);
            // Only one line is left, so the text from this line's start onwards goes into it, and
            // the layout is closed before leaving early.
            if (full()) {
                const int from = line.textStart();
                layout.endLayout();
                takeRest(at, from);
                return wrapped;
            }
            wrapped.lines.append(paragraph.mid(line.textStart(), line.textLength()));
            // Rounded up, as a width rounded down would be too narrow for the text.
            wrapped.widest = qMax(wrapped.widest, int(std::ceil(line.naturalTextWidth())));
        }
        layout.endLayout();
    }
    return wrapped;
}

namespace {

// A bubble or card of `width` x `height` at `top`, on its writer's side.
QRect messengerRowBox(const MessengerRowGeometry &g, const MessengerRowRoom &r, int top, int width, int height)
{
    // In a 600 pixel viewport a 200 pixel box of one's own starts at 600 - 12 - 200 = 388, another
    // person's at 12.
    const int left = g.mine ? r.viewportWidth - kMsgSidePadding - width : kMsgSidePadding;
    return QRect(left, top, width, height);
}

// An invite card: the game's icon and title, the author line, then "Join" (or the expired note) and a failure.
void messengerInviteGeometry(MessengerRowGeometry &g, const QModelIndex &index, const MessengerRowRoom &r, int top)
{
    const QFontMetrics small(messengerSmallFont());
    const int width = qMin(r.room, r.wide ? 340 : int(r.windowWidth * 0.8));
    const int inner = width - 2 * kMsgBubblePadX;
    g.expired = index.data(MessengerMessageListModel::InviteExpiredRole).toBool();
    g.accepting = index.data(MessengerMessageListModel::InviteAcceptingRole).toBool();
    g.inviteTitle = index.data(MessengerMessageListModel::InviteTitleRole).toString();
    g.inviteLine = index.data(MessengerMessageListModel::InviteLineRole).toString();
    const int textLeft = 56 + 10;
    // On a card 340 wide, inner is 316 and the icon column takes 66. That leaves 250 for the
    // title, or 222 on one's own card, where 28 go to the 24 pixel delete button and a gap of 4.
    g.inviteTitleLines = messengerWrap(g.inviteTitle, messengerBoldFont(14), inner - textLeft - (g.mine ? 28 : 0), 2);
    int cy = 12;
    g.iconRect = QRect(kMsgBubblePadX, cy, 56, 56);
    // The top block is as tall as the icon or the text beside it, whichever is more. With a small
    // line of 13 and one title line of 17 the icon decides with 56: the author line starts at 76,
    // the join button at 97, and a card without a failure ends at 145.
    cy += qMax(56, small.height() + 2 + g.inviteTitleLines.height()) + 8;
    cy += small.height() + 8; // the author line
    if (g.expired)
        cy += small.height() + 4;
    else if (!g.mine) {
        g.joinRect = QRect(kMsgBubblePadX, cy, inner, 36);
        cy += 36 + 4;
    }
    if (g.failed)
        cy += small.height() + 4;
    cy += 8;
    g.bubble = messengerRowBox(g, r, top, width, cy);
    if (g.mine)
        g.deleteRect = QRect(width - kMsgBubblePadX - 24, 10, 24, 24);
    g.height = top + cy + 8;
}

// A bubble's texts wrapped to at most `innerMax`: the author, the quote, the body and the footer.
// Returns the width they take.
int messengerBubbleTexts(MessengerRowGeometry &g, const QModelIndex &index, int innerMax, const QFontMetrics &small,
                         const QFontMetrics &bold)
{
    g.author = index.data(MessengerMessageListModel::AuthorRole).toString();
    g.quoteAuthor = index.data(MessengerMessageListModel::QuoteAuthorRole).toString();
    const QString body = index.data(Qt::DisplayRole).toString();
    QFont bodyFont = messengerBodyFont();
    // Italic text can have other widths, so the deleted note is measured in italics; g.deleted has
    // to be set before this call.
    bodyFont.setItalic(g.deleted);
    g.body = messengerWrap(body, bodyFont, innerMax, shown_text::kMaxBodyLines);
    g.tick = index.data(MessengerMessageListModel::TickRole).toInt();
    const QString status = index.data(MessengerMessageListModel::StatusRole).toString();
    g.footer = status.isEmpty()
                   ? index.data(MessengerMessageListModel::ClockRole).toString()
                   : status + QStringLiteral("  ") + index.data(MessengerMessageListModel::ClockRole).toString();
    // A short body can be narrower than its footer: a body of 50 under a footer of 62 with a tick
    // makes the bubble's inside 62 + 18 = 80 wide.
    const int footerWidth = small.horizontalAdvance(g.footer) + (g.tick ? 18 : 0);
    int inner = qMax(g.body.widest, footerWidth);
    if (!g.author.isEmpty())
        inner = qMax(inner, qMin(innerMax, bold.horizontalAdvance(g.author)));
    if (!g.quoteAuthor.isEmpty()) {
        g.quote = messengerWrap(index.data(MessengerMessageListModel::QuoteRole).toString(), messengerSmallFont(),
                                innerMax - 11, 2);
        // The quote is wrapped 11 pixels narrower than the body and the 11 are added back here, so
        // its block never asks for more than innerMax.
        inner = qMax(inner, qMin(innerMax, qMax(bold.horizontalAdvance(g.quoteAuthor), g.quote.widest) + 11));
    }
    // The footer is not wrapped and could be wider than the limit.
    return qMin(inner, innerMax);
}

// A text bubble: its texts stacked inside the paddings, as wide as the widest of them.
void messengerBubbleGeometry(MessengerRowGeometry &g, const QModelIndex &index, const MessengerRowRoom &r, int top)
{
    const QFontMetrics small(messengerSmallFont());
    const QFontMetrics bold(messengerBoldFont());
    g.deleted = index.data(MessengerMessageListModel::DeletedRole).toBool();
    g.startsGroup = index.data(MessengerMessageListModel::StartsGroupRole).toBool();
    g.endsGroup = index.data(MessengerMessageListModel::EndsGroupRole).toBool();
    const int maxBubble = qMin(r.room, r.wide ? 420 : int(r.windowWidth * 0.75));
    const int innerMax = qMax(40, maxBubble - 2 * kMsgBubblePadX);
    const int inner = messengerBubbleTexts(g, index, innerMax, small, bold);
    int cy = kMsgBubblePadY;
    if (!g.author.isEmpty()) {
        g.authorRect = QRect(kMsgBubblePadX, cy, inner, bold.height());
        cy += bold.height() + 2;
    }
    if (!g.quoteAuthor.isEmpty()) {
        g.quoteRect = QRect(kMsgBubblePadX, cy, inner,
                            4 + bold.height() + qMax(1, int(g.quote.lines.size())) * small.height() + 4);
        cy += g.quoteRect.height() + 7;
    }
    g.bodyRect = QRect(kMsgBubblePadX, cy, inner, g.body.height());
    cy += g.body.height() + 2;
    g.footerRect = QRect(kMsgBubblePadX, cy, inner, small.height());
    cy += small.height() + kMsgBubblePadY;
    g.bubble = messengerRowBox(g, r, top, inner + 2 * kMsgBubblePadX, cy);
    // The gap below belongs to the row, not to the bubble. Two body lines of 17 and a footer of 13
    // make a bubble of 8 + 34 + 2 + 13 + 8 = 65; the row is 67 high inside a group and 73 at its
    // end, with 44 more under a date chip.
    g.height = top + cy + (g.endsGroup ? 8 : 2);
}

} // namespace

MessengerRowRoom messengerRowRoom(const QAbstractItemView *view)
{
    MessengerRowRoom r;
    // These fallbacks match those in the delegate's sizeHint() and windowWidth(); otherwise a
    // height would be kept under widths it was not laid out for.
    r.viewportWidth = view ? view->viewport()->width() : 600;
    r.windowWidth = view && view->window() ? view->window()->width() : r.viewportWidth;
    r.wide = r.windowWidth >= messenger_view::kWideLayoutWidth;
    r.room = qMax(80, r.viewportWidth - 2 * kMsgSidePadding);
    return r;
}

MessengerRowGeometry messengerRowGeometry(const QModelIndex &index, const QAbstractItemView *view)
{
    MessengerRowGeometry g;
    const auto *model = dynamic_cast<const MessengerMessageListModel *>(index.model());
    const MessengerMessagePtr message = model ? model->messageAt(index.row()) : nullptr;
    // An empty geometry has height 0, the same height the delegate gives a row without a message.
    if (!message)
        return g;
    const MessengerRowRoom room = messengerRowRoom(view);
    g.mine = index.data(MessengerMessageListModel::IsMineRole).toBool();
    g.invite = index.data(MessengerMessageListModel::IsInviteRole).toBool();
    g.chip = index.data(MessengerMessageListModel::DateChipRole).toString();
    // The day's chip above the first message of a day.
    int top = 0;
    if (!g.chip.isEmpty()) {
        // A 50 pixel label gives a 74 pixel chip, centred at x = (600 - 74) / 2 = 263 in a 600
        // pixel viewport.
        const int chipWidth = QFontMetrics(messengerSmallFont()).horizontalAdvance(g.chip) + 24;
        g.chipRect = QRect((room.viewportWidth - chipWidth) / 2, 10, chipWidth, 24);
        top = kMsgChipBlock;
    }
    // A message that is still pending does not count as failed. This flag and `mine` are set
    // before the layouts run, because the card's height and side depend on them.
    g.failed = message->failed() && !message->pending();
    if (g.invite)
        messengerInviteGeometry(g, index, room, top);
    else
        messengerBubbleGeometry(g, index, room, top);
    return g;
}

} // namespace velmoro::messenger_row
