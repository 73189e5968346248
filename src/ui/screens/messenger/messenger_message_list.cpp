#include "ui/screens/messenger/messenger_message_list.h"

#include "core/state/messenger_reply_text.h"
#include "core/state/session_controller.h"
#include "ui/screens/messenger/messenger_swipe_reply.h"
#include "ui/screens/messenger/messenger_view_rules.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/messenger_icons.h"
#include "ui/widgets/network_image_cache.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace velmoro {

namespace {

constexpr int kMsgSidePadding = 12;
constexpr int kMsgBubblePadX = 12;
constexpr int kMsgBubblePadY = 8;
constexpr int kMsgChipBlock = 10 + 24 + 10;

QFont messengerBodyFont()
{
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

QFont messengerBoldFont(int pixels = 13)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Plain text wrapped at `width` (long words broken anywhere), at most `maxLines` lines
// (0: no limit), the last shown line cut with an ellipsis when text is left over.
struct MessengerWrappedText {
    QStringList lines;
    int lineHeight = 0;
    int widest = 0;
    int height() const { return int(lines.size()) * lineHeight; }
};

MessengerWrappedText messengerWrap(const QString &text, const QFont &font, int width, int maxLines = 0)
{
    MessengerWrappedText wrapped;
    const QFontMetrics metrics(font);
    wrapped.lineHeight = metrics.height();
    width = qMax(10, width);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    // The last allowed line takes the rest of the text, cut.
    const auto takeRest = [&](int at, qsizetype from) {
        QString rest = paragraphs[at].mid(from);
        if (at + 1 < paragraphs.size())
            rest += QLatin1Char(' ') + QStringList(paragraphs.mid(at + 1)).join(QLatin1Char(' '));
        wrapped.lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
        wrapped.widest = qMax(wrapped.widest, metrics.horizontalAdvance(wrapped.lines.back()));
    };
    const auto full = [&] { return maxLines > 0 && wrapped.lines.size() == maxLines - 1; };
    for (int at = 0; at < paragraphs.size(); ++at) {
        const QString &paragraph = paragraphs[at];
        if (full() && at + 1 < paragraphs.size()) {
            takeRest(at, 0);
            return wrapped;
        }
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
            line.setLineWidth(width);
            if (full()) {
                const int from = line.textStart();
                layout.endLayout();
                takeRest(at, from);
                return wrapped;
            }
            wrapped.lines.append(paragraph.mid(line.textStart(), line.textLength()));
            wrapped.widest = qMax(wrapped.widest, int(std::ceil(line.naturalTextWidth())));
        }
        layout.endLayout();
    }
    return wrapped;
}

void messengerPaintLines(QPainter &painter, const MessengerWrappedText &text, QPoint topLeft, int width)
{
    const QFontMetrics metrics(painter.font());
    int y = topLeft.y();
    for (const QString &line : text.lines) {
        painter.drawText(QRect(topLeft.x(), y, width, text.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         line.trimmed().isEmpty() ? QString() : QString(line).remove(QLatin1Char('\r')));
        y += text.lineHeight;
    }
}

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

MessengerRowRoom messengerRowRoom(const QAbstractItemView *view)
{
    MessengerRowRoom r;
    r.viewportWidth = view ? view->viewport()->width() : 600;
    r.windowWidth = view && view->window() ? view->window()->width() : r.viewportWidth;
    r.wide = r.windowWidth >= messenger_view::kWideLayoutWidth;
    r.room = qMax(80, r.viewportWidth - 2 * kMsgSidePadding);
    return r;
}

// A bubble or card of `width` x `height` at `top`, on its writer's side.
QRect messengerRowBox(const MessengerRowGeometry &g, const MessengerRowRoom &r, int top, int width, int height)
{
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
    g.inviteTitleLines = messengerWrap(g.inviteTitle, messengerBoldFont(14), inner - textLeft - (g.mine ? 28 : 0), 2);
    int cy = 12;
    g.iconRect = QRect(kMsgBubblePadX, cy, 56, 56);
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
    bodyFont.setItalic(g.deleted);
    g.body = messengerWrap(body, bodyFont, innerMax, messenger_view::kMaxShownBodyLines);
    g.tick = index.data(MessengerMessageListModel::TickRole).toInt();
    const QString status = index.data(MessengerMessageListModel::StatusRole).toString();
    g.footer = status.isEmpty()
                   ? index.data(MessengerMessageListModel::ClockRole).toString()
                   : status + QStringLiteral("  ") + index.data(MessengerMessageListModel::ClockRole).toString();
    const int footerWidth = small.horizontalAdvance(g.footer) + (g.tick ? 18 : 0);
    int inner = qMax(g.body.widest, footerWidth);
    if (!g.author.isEmpty())
        inner = qMax(inner, qMin(innerMax, bold.horizontalAdvance(g.author)));
    if (!g.quoteAuthor.isEmpty()) {
        g.quote = messengerWrap(index.data(MessengerMessageListModel::QuoteRole).toString(), messengerSmallFont(),
                                innerMax - 11, 2);
        inner = qMax(inner, qMin(innerMax, qMax(bold.horizontalAdvance(g.quoteAuthor), g.quote.widest) + 11));
    }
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
    g.height = top + cy + (g.endsGroup ? 8 : 2);
}

MessengerRowGeometry messengerRowGeometry(const QModelIndex &index, const QAbstractItemView *view)
{
    MessengerRowGeometry g;
    const auto *model = dynamic_cast<const MessengerMessageListModel *>(index.model());
    const MessengerMessagePtr message = model ? model->messageAt(index.row()) : nullptr;
    if (!message)
        return g;
    const MessengerRowRoom room = messengerRowRoom(view);
    g.mine = index.data(MessengerMessageListModel::IsMineRole).toBool();
    g.invite = index.data(MessengerMessageListModel::IsInviteRole).toBool();
    g.chip = index.data(MessengerMessageListModel::DateChipRole).toString();
    // The day's chip above the first message of a day.
    int top = 0;
    if (!g.chip.isEmpty()) {
        const int chipWidth = QFontMetrics(messengerSmallFont()).horizontalAdvance(g.chip) + 24;
        g.chipRect = QRect((room.viewportWidth - chipWidth) / 2, 10, chipWidth, 24);
        top = kMsgChipBlock;
    }
    g.failed = message->failed() && !message->pending();
    if (g.invite)
        messengerInviteGeometry(g, index, room, top);
    else
        messengerBubbleGeometry(g, index, room, top);
    return g;
}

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
    const qreal bl = tail && !mine ? small : r;
    const qreal br = tail && mine ? small : r;
    QPainterPath path;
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

// The card's ground and its game icon, or the gamepad while the icon has not come.
void messengerPaintInviteGround(QPainter &painter, const MessengerRowGeometry &g, const QRect &local,
                                const QImage &icon)
{
    painter.setPen(QPen(QColor(theme::messengerInviteCardBorder), 1));
    painter.setBrush(QColor(g.mine ? theme::messengerInviteMine : theme::messengerBubbleOthers));
    painter.drawRoundedRect(QRectF(local).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(theme::messengerInviteIconWell));
    painter.drawRoundedRect(g.iconRect, 10, 10);
    if (icon.isNull()) {
        messenger_view::paintGlyph(painter, QRectF(g.iconRect).adjusted(14, 14, -14, -14),
                                   messenger_view::Glyph::gamepad, QColor(theme::messengerInviteGlyph));
        return;
    }
    // Scaled to cover the rounded square.
    painter.save();
    QPainterPath corners;
    corners.addRoundedRect(QRectF(g.iconRect), 10, 10);
    painter.setClipPath(corners, Qt::IntersectClip);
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
    const int textLeft = g.iconRect.right() + 11;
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
        y = g.joinRect.bottom() + 5;
    }
    if (g.failed) {
        painter.setFont(messengerSmallFont());
        painter.setPen(QColor(theme::messengerDanger));
        painter.drawText(QRect(kMsgBubblePadX, y, local.width(), small.height()), Qt::AlignLeft, texts.failedToSend());
    }
}

void messengerPaintInviteCard(QPainter &painter, const MessengerRowGeometry &g, const QRect &local, const QImage &icon,
                              const AppStrings &texts)
{
    messengerPaintInviteGround(painter, g, local, icon);
    const QFontMetrics small(messengerSmallFont());
    const int y = messengerPaintInviteTexts(painter, g, local, small, texts);
    messengerPaintInviteActions(painter, g, local, y, small, texts);
}

// The quoted author and text of a reply on their tinted ground, behind the accent bar.
void messengerPaintQuote(QPainter &painter, const MessengerRowGeometry &g)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme::messengerQuoteGround));
    painter.drawRoundedRect(g.quoteRect, 4, 4);
    painter.setBrush(QColor(theme::messengerQuoteAccent));
    painter.drawRect(QRect(g.quoteRect.left(), g.quoteRect.top(), 3, g.quoteRect.height()));
    const QFontMetrics bold(messengerBoldFont());
    painter.setFont(messengerBoldFont());
    painter.setPen(QColor(theme::messengerText));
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
    int right = g.footerRect.right() + 1;
    if (g.tick) {
        messengerPaintTicks(painter, QPointF(right - 13, g.footerRect.top() + 2), g.tick,
                            QColor(g.tick == 2 ? theme::brandBlue : theme::messengerBubbleMutedText));
        right -= 18;
    }
    painter.setPen(QColor(theme::messengerBubbleMutedText));
    const int clockWidth = small.horizontalAdvance(clock);
    painter.drawText(QRect(right - clockWidth, g.footerRect.top(), clockWidth, small.height()), Qt::AlignRight, clock);
    if (!status.isEmpty()) {
        right -= clockWidth + small.horizontalAdvance(QStringLiteral("  "));
        painter.setPen(QColor(g.failed ? theme::messengerDanger : theme::messengerBubbleMutedText));
        const int statusWidth = small.horizontalAdvance(status);
        painter.drawText(QRect(right - statusWidth, g.footerRect.top(), statusWidth, small.height()), Qt::AlignRight,
                         status);
    }
}

void messengerPaintBubble(QPainter &painter, const MessengerRowGeometry &g, const QRect &local, const QString &clock,
                          const QString &status)
{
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
    QFont bodyFont = messengerBodyFont();
    bodyFont.setItalic(g.deleted);
    painter.setFont(bodyFont);
    painter.setPen(QColor(g.deleted ? theme::messengerBubbleMutedText : theme::messengerText));
    messengerPaintLines(painter, g.body, g.bodyRect.topLeft(), g.bodyRect.width() + 2);
    messengerPaintFooter(painter, g, clock, status);
}

// A game invite shows as a card while it is not deleted.
bool messengerShowsInvite(const MessengerMessage &message)
{
    return message.kind() == MessengerMessageKind::gameInvite && message.gameInvite() && !message.deleted();
}

// The body as a bubble shows it: without its quote, bounded; the deleted note for a deleted message.
QString messengerShownBody(const MessengerMessage &message, const AppStrings &texts)
{
    if (message.deleted())
        return texts.deletedMessage();
    return messenger_view::boundedText(messenger_reply::parseMessageText(message.text()).body,
                                       messenger_view::kMaxShownBody);
}

// The quoted text (`quote`) or the quoted author of a reply; empty for other messages.
QString messengerQuotePart(const MessengerMessage &message, bool quote)
{
    if (message.deleted())
        return QString();
    const auto parts = messenger_reply::parseMessageText(message.text());
    if (!parts.author)
        return QString();
    if (quote)
        return messenger_view::boundedText(parts.quote.value_or(QString()), messenger_view::kMaxShownLine);
    return parts.author->isEmpty() ? QStringLiteral("Velmoro")
                                   : messenger_view::boundedText(*parts.author, messenger_view::kMaxShownLine);
}

QString messengerStatusText(const MessengerMessage &message, const AppStrings &texts)
{
    if (message.pending())
        return texts.pending();
    if (message.failed())
        return texts.failedToSend();
    if (message.edited())
        return texts.edited();
    return QString();
}

} // namespace

// ---- model ------------------------------------------------------------------------------

MessengerMessageListModel::MessengerMessageListModel(SessionController &session, QObject *parent)
    : KeyedRowsModel(parent)
    , m_session(session)
{}

void MessengerMessageListModel::setContext(const QString &ownUserId, MessengerDialogPtr dialog)
{
    // The interface language words some rows ("Message deleted", invite lines).
    const QString language = m_session.strings().languageCode();
    const bool changed = ownUserId != m_ownUserId || dialog != m_dialog || language != m_language;
    // Author lines come and go with these; the rest of a height is the message's and its neighbours'.
    if (ownUserId != m_ownUserId || !dialog != !m_dialog || language != m_language
        || (dialog && m_dialog && (dialog->id() != m_dialog->id() || dialog->isGroup() != m_dialog->isGroup())))
        ++m_heightStamp;
    m_language = language;
    m_ownUserId = ownUserId;
    m_dialog = std::move(dialog);
    if (changed)
        touchAllRows();
}

messenger_view::ListDiff MessengerMessageListModel::setMessages(const QList<MessengerMessagePtr> &messages)
{
    return replaceRows(
        messages, [](const MessengerMessagePtr &m) { return m->id(); }, 1);
}

void MessengerMessageListModel::setAcceptingInvite(const std::optional<QString> &inviteId)
{
    if (inviteId == m_acceptingInviteId)
        return;
    m_acceptingInviteId = inviteId;
    touchAllRows();
}

int MessengerMessageListModel::rowOfKey(const QString &key) const
{
    static const QString prefix = QStringLiteral("messenger_message_");
    if (!key.startsWith(prefix))
        return -1;
    const QStringView id = QStringView(key).mid(prefix.size());
    for (int row = 0; row < rows().size(); ++row)
        if (rows()[row]->id() == id)
            return row;
    return -1;
}

QString MessengerMessageListModel::authorNameOf(const MessengerMessage &message) const
{
    return messenger_view::authorName(message, m_ownUserId, m_dialog.get(), m_session.strings());
}

AppStrings MessengerMessageListModel::strings() const
{
    return m_session.strings();
}

bool MessengerMessageListModel::startsGroup(int row) const
{
    const MessengerMessagePtr previous = rowAt(row - 1);
    return !previous || !messenger_view::sameGroup(*previous, *rowAt(row));
}

bool MessengerMessageListModel::endsGroup(int row) const
{
    const MessengerMessagePtr next = rowAt(row + 1);
    return !next || !messenger_view::sameGroup(*rowAt(row), *next);
}

QString MessengerMessageListModel::dateChipOf(int row, const MessengerMessage &message) const
{
    const MessengerMessagePtr previous = rowAt(row - 1);
    if (previous && messenger_view::isSameDay(previous->date(), message.date()))
        return QString();
    return messenger_view::dateChipLabel(message.date(), QDateTime::currentDateTime(), m_session.strings());
}

QVariant MessengerMessageListModel::inviteData(const MessengerMessage &message, int role) const
{
    const bool invite = messengerShowsInvite(message);
    switch (role) {
    case InviteTitleRole:
        return invite ? messenger_view::boundedText(message.gameInvite()->gameTitle(), messenger_view::kMaxShownLine)
                      : QString();
    case InviteLineRole:
        return QString(messenger_view::boundedText(authorNameOf(message), messenger_view::kMaxShownLine)
                       + QLatin1Char(' ') + m_session.strings().inviteToGame().toLower());
    case InviteExpiredRole:
        return invite && message.gameInvite()->isExpired();
    case InviteAcceptingRole:
        return invite && m_acceptingInviteId == message.gameInvite()->inviteId();
    case InviteIconRole:
        return invite ? message.gameInvite()->gameIconUrl().value_or(QString()) : QString();
    default:
        return {};
    }
}

QVariant MessengerMessageListModel::data(const QModelIndex &index, int role) const
{
    const MessengerMessagePtr message = rowAt(index.row());
    if (!message)
        return {};
    const bool mine = isMine(*message);
    switch (role) {
    case Qt::DisplayRole:
        return messengerShownBody(*message, m_session.strings());
    case KeyRole:
        return QString(QStringLiteral("messenger_message_") + message->id());
    case IsMineRole:
        return mine;
    case IsInviteRole:
        return messengerShowsInvite(*message);
    case AuthorRole:
        if (m_dialog && m_dialog->isGroup() && !mine && !message->deleted() && startsGroup(index.row()))
            return messenger_view::boundedText(authorNameOf(*message), messenger_view::kMaxShownLine);
        return QString();
    case AuthorNameRole:
        return authorNameOf(*message);
    case QuoteAuthorRole:
    case QuoteRole:
        return messengerQuotePart(*message, role == QuoteRole);
    case StatusRole:
        return messengerStatusText(*message, m_session.strings());
    case ClockRole:
        return messenger_view::clockLabel(message->date(), m_session.strings());
    case DateChipRole:
        return dateChipOf(index.row(), *message);
    case StartsGroupRole:
        return startsGroup(index.row());
    case EndsGroupRole:
        return endsGroup(index.row());
    case TickRole:
        if (!mine || message->failed())
            return 0;
        return message->pending() ? 1 : 2;
    case DeletedRole:
        return message->deleted();
    case InviteTitleRole:
    case InviteLineRole:
    case InviteExpiredRole:
    case InviteAcceptingRole:
    case InviteIconRole:
        return inviteData(*message, role);
    default:
        return {};
    }
}

// ---- delegate ---------------------------------------------------------------------------

MessengerMessageDelegate::MessengerMessageDelegate(QAbstractItemView *view, NetworkImageCache *images)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_images(images)
{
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
    const int room = qMax(80, viewportWidth - 2 * kMsgSidePadding);
    const int innerMax = qMax(40, qMin(room, wide ? 420 : int(windowWidth * 0.75)) - 2 * kMsgBubblePadX);
    const double perLine = qMax(1.0, innerMax / qMax(1.0, m_bodyCharWidth));
    // As much of the text as a bubble shows.
    const QStringView text = QStringView(message.text()).left(messenger_view::kMaxShownBody);
    int lines = 0;
    int paragraph = 0;
    for (qsizetype at = 0; at <= text.size() && lines < messenger_view::kMaxShownBodyLines; ++at) {
        if (at == text.size() || text.at(at) == QLatin1Char('\n')) {
            lines += qMax(1, int(std::ceil(paragraph / perLine)));
            paragraph = 0;
        } else {
            ++paragraph;
        }
    }
    lines = qMin(lines, messenger_view::kMaxShownBodyLines);
    int height = kMsgBubblePadY + lines * m_bodyLineHeight + 2 + m_smallLineHeight + kMsgBubblePadY + 2;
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
    known->estimated = false;
    if (known->height == height)
        return;
    known->height = height;
    if (!m_correctionPending) {
        m_correctionPending = true;
        emit const_cast<MessengerMessageDelegate *>(this)->heightsCorrected();
    }
}

QImage MessengerMessageDelegate::inviteIcon(const QModelIndex &index, const QRect &iconRect,
                                            const QPainter &painter) const
{
    const QString iconUrl = index.data(MessengerMessageListModel::InviteIconRole).toString();
    return m_images && !iconUrl.isEmpty() ? m_images->image(
               iconUrl, NetworkImageCache::decodeWidth(iconRect.width(), painter.device()->devicePixelRatioF()))
                                          : QImage();
}

QRect MessengerMessageDelegate::bubbleRect(const QModelIndex &index, const QRect &rowRect) const
{
    const MessengerRowGeometry g = messengerRowGeometry(index, m_view);
    return g.bubble.translated(rowRect.topLeft());
}

QRect MessengerMessageDelegate::gameIconRect(const QModelIndex &index, const QRect &rowRect) const
{
    const MessengerRowGeometry g = messengerRowGeometry(index, m_view);
    if (!g.invite)
        return {};
    return g.iconRect.translated(g.bubble.topLeft() + rowRect.topLeft());
}

QRect MessengerMessageDelegate::joinButtonRect(const QModelIndex &index, const QRect &rowRect) const
{
    const MessengerRowGeometry g = messengerRowGeometry(index, m_view);
    if (g.joinRect.isNull())
        return {};
    return g.joinRect.translated(g.bubble.topLeft() + rowRect.topLeft());
}

QRect MessengerMessageDelegate::deleteButtonRect(const QModelIndex &index, const QRect &rowRect) const
{
    const MessengerRowGeometry g = messengerRowGeometry(index, m_view);
    if (g.deleteRect.isNull())
        return {};
    return g.deleteRect.translated(g.bubble.topLeft() + rowRect.topLeft());
}

bool MessengerMessageDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                           const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !index.data(MessengerMessageListModel::IsInviteRole).toBool())
        return false;
    const QPoint at = mouse->position().toPoint();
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
