/*
 * Turns dates, messages and dialogs into the labels, groupings, search results and small painted
 * marks of the messenger views. The functions keep no state between calls. Both day labels first
 * move their times onto the clock of `now` and then compare calendar dates, while the clock label
 * and the same-day test behind message grouping use the system's local time. Wording comes from
 * the texts passed in, and number and date formats from a locale built from the same texts.
 */
#include "ui/screens/messenger/messenger_view_rules.h"

#include "ui/theme/launcher_theme.h"
#include "ui/widgets/avatar_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTextBoundaryFinder>
#include <QTimeZone>

namespace velmoro::messenger_view {

namespace {

// `time` on the clock `now` is told by: its zone, its offset, or local time.
QDateTime messengerAsOf(const QDateTime &time, const QDateTime &now)
{
    // The instant stays the same and only the zone it is told in changes. Local time leaves the
    // switch for the return below it.
    switch (now.timeSpec()) {
    case Qt::TimeZone:
        return time.toTimeZone(now.timeZone());
    case Qt::UTC:
        return time.toUTC();
    case Qt::OffsetFromUTC:
        return time.toOffsetFromUtc(now.offsetFromUtc());
    case Qt::LocalTime:
        break;
    }
    return time.toLocalTime();
}

} // namespace

QLocale interfaceLocale(const AppStrings &texts)
{
    return QLocale(texts.languageCode());
}

QString dialogTimeLabel(const QDateTime &time, const QDateTime &now, const AppStrings &texts)
{
    // Calendar dates, not midnight less 86 400 s: a day around a clock change is 23 or 25 hours long.
    const QDateTime local = messengerAsOf(time, now);
    // With `now` at 00:30 on the 10th at UTC+2, a message of 21:50 UTC on the 9th becomes 23:50 on
    // the 9th, so it reads as yesterday although only 40 minutes have passed.
    const QDate date = local.date();
    const QDate today = messengerAsOf(now, now).date();
    const QLocale locale = interfaceLocale(texts);
    if (date == today)
        return locale.toString(local.time(), QLocale::ShortFormat);
    // Tested before the year, so on 1 January a message of 31 December still reads as yesterday.
    if (date == today.addDays(-1))
        return texts.yesterday();
    if (date.year() == today.year())
        return locale.toString(date, texts.languageCode() == QLatin1String("en") ? QStringLiteral("MMM d")
                                                                                 : QStringLiteral("d MMM"));
    return locale.toString(date, QLocale::ShortFormat);
}

QString clockLabel(const QDateTime &time, const AppStrings &texts)
{
    return interfaceLocale(texts).toString(time.toLocalTime().time(), QLocale::ShortFormat);
}

QString dateChipLabel(const QDateTime &time, const QDateTime &now, const AppStrings &texts)
{
    const QDate date = messengerAsOf(time, now).date();
    const QDate today = messengerAsOf(now, now).date();
    if (date == today)
        return texts.todayLabel();
    if (date == today.addDays(-1))
        return texts.yesterdayLabel();
    return interfaceLocale(texts).toString(date, QLocale::ShortFormat);
}

bool isSameDay(const QDateTime &a, const QDateTime &b)
{
    return a.toLocalTime().date() == b.toLocalTime().date();
}

// The order of the two messages does not matter, and a gap of exactly 300 s still groups. Messages
// at 23:59 and 00:01 stay apart, because the day changes between them.
bool sameGroup(const MessengerMessage &a, const MessengerMessage &b)
{
    return a.userId() == b.userId() && a.kind() == MessengerMessageKind::text && b.kind() == MessengerMessageKind::text
           && isSameDay(a.date(), b.date()) && qAbs(a.date().msecsTo(b.date())) <= kGroupSeconds * 1000;
}

QString unreadBadgeText(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QList<MessengerDialogPtr> filterDialogs(const QList<MessengerDialogPtr> &dialogs, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return dialogs;
    QList<MessengerDialogPtr> found;
    for (const MessengerDialogPtr &dialog : dialogs) {
        // The space keeps a query from matching across the seam by accident: "Anna" with "Hello"
        // is found by "na he" but not by "nahe".
        const QString haystack = (dialog->title() + QLatin1Char(' ') + dialog->lastMessage()).toLower();
        if (haystack.contains(q))
            found.append(dialog);
    }
    return found;
}

void paintAvatar(QPainter &painter, const QRectF &circle, const QString &name, const QImage &picture)
{
    QFont font = painter.font();
    font.setPixelSize(int(circle.height() * 0.42));
    font.setWeight(QFont::DemiBold);
    // The qualifier is needed: a plain call would find this function's own name first and not the
    // shared painter.
    velmoro::paintAvatar(painter, circle, {QColor(theme::messengerAvatarFill), QColor(theme::messengerAvatarInk), font},
                         initialOf(name), picture);
}

void paintVerifiedBadge(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(theme::brandBlue));
    painter.drawEllipse(box);
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.28, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.68);
    tick.lineTo(box.left() + box.width() * 0.73, box.top() + box.height() * 0.36);
    // An eighth of the box, but at least 1.5: a 16 px badge gets a 2 px line, an 8 px one 1.5.
    painter.setPen(
        QPen(QColor(theme::messengerOnAccent), qMax(1.5, box.width() / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The blue brush is still set here and would fill the area between the tick's strokes.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    painter.restore();
}

QString panelStyleSheet(const QString &objectName, bool narrow)
{
    const QString border = narrow ? QString()
                                  : QStringLiteral(" border: 1px solid %1; border-radius: %2px;")
                                        .arg(QColor(theme::messengerPanelBorder).name())
                                        .arg(kPanelRadius);
    // The id selector keeps the style off the panel's children. One call fills all three places,
    // so a percent sign in the name is not replaced again.
    return QStringLiteral("#%1 { background: %2;%3 }").arg(objectName, QColor(theme::messengerPanel).name(), border);
}

QString authorName(const MessengerMessage &message, const QString &ownUserId, const MessengerDialog *dialog,
                   const AppStrings &texts)
{
    if (message.userId() == ownUserId)
        return texts.you();
    // Only presence counts: a login that is there but empty is still returned.
    if (message.fromLogin())
        return *message.fromLogin();
    if (dialog) {
        for (const MessengerMember &member : dialog->members())
            if (member.userId() == message.userId())
                return member.name();
    }
    return message.userId();
}

QString chatHeaderSubtitle(const MessengerDialog &dialog, const AppStrings &texts)
{
    if (dialog.official())
        return texts.officialAccount();
    if (!dialog.isGroup())
        return {};
    // A count of 0 is taken as not known, and the listed members are counted instead.
    const int count = dialog.memberCount() != 0 ? dialog.memberCount() : int(dialog.members().size());
    QString line = texts.memberCount(count);
    if (!dialog.description().trimmed().isEmpty())
        line += QStringLiteral(" · ") + dialog.description();
    return line;
}

QString cutToGraphemes(const QString &text, int limit)
{
    if (limit <= 0)
        return {};
    // Each step lands on the end of one grapheme, in the UTF-16 units that left() takes. For "abc"
    // and a limit of 2 the stops are 1 and 2, giving "ab"; a text that ends before the limit comes
    // back whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++seen == limit)
            return text.left(finder.position());
    }
    return text;
}

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace velmoro::messenger_view
