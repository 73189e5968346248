#pragma once
// The small rules the messenger screens share: time and date labels, the
// dialog search, message grouping, author names and avatar letters. Pure
// functions, so the views stay thin and the rules are tested on their own.

#include "core/l10n/launcher_localizations.h"
#include "core/models/messenger_dialog.h"
#include "core/models/messenger_message.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QString>

class QPainter;
class QRectF;

namespace velmoro::messenger_view {

// Windows at least this wide get the wide layout.
inline constexpr int kWideLayoutWidth = 900;
// A reader this close to the end of the message list follows new messages.
inline constexpr int kFollowLatestDistance = 140;
// Messages of one sender this close in time form one visual group.
inline constexpr qint64 kGroupSeconds = 300;
// The corners of the wide layout's panels.
inline constexpr int kPanelRadius = 8;

// The interface locale of a language code.
QLocale interfaceLocale(const AppStrings &texts);

// Days are calendar days on the clock of `now`: its time zone, or local time.
// Right end of a dialog row: time today, "yesterday", month and day this year, else the date.
QString dialogTimeLabel(const QDateTime &time, const QDateTime &now, const AppStrings &texts);
// Hour and minute of a message.
QString clockLabel(const QDateTime &time, const AppStrings &texts);
// The chip above the first message of a day.
QString dateChipLabel(const QDateTime &time, const QDateTime &now, const AppStrings &texts);

bool isSameDay(const QDateTime &a, const QDateTime &b);
bool sameGroup(const MessengerMessage &a, const MessengerMessage &b);

// The count in decimal, "99+" above 99, empty for none.
QString unreadBadgeText(int count);

// The dialogs whose lower-cased title + " " + last message holds the trimmed,
// lower-cased query, in their order; all of them for a blank query.
QList<MessengerDialogPtr> filterDialogs(const QList<MessengerDialogPtr> &dialogs, const QString &query);

// A grey circle with the letter of `name`; `picture`, when not null, covers it.
void paintAvatar(QPainter &painter, const QRectF &circle, const QString &name, const QImage &picture = QImage());
// A small blue circle with a tick, for verified and official dialogs.
void paintVerifiedBadge(QPainter &painter, const QRectF &box);
// The style sheet of the dialogs or chat panel named `objectName`: white, and
// in the wide layout bordered with corners of kPanelRadius.
QString panelStyleSheet(const QString &objectName, bool narrow);

// "You" for one's own, else the sender's login, a member's name, or the user id.
QString authorName(const MessengerMessage &message, const QString &ownUserId, const MessengerDialog *dialog,
                   const AppStrings &texts);

// The second line of a chat header: the official note, the member count and description of a group, or nothing.
QString chatHeaderSubtitle(const MessengerDialog &dialog, const AppStrings &texts);

// At most `limit` user-perceived characters of `text`; never splits one.
QString cutToGraphemes(const QString &text, int limit);
int graphemeCount(const QString &text);

} // namespace velmoro::messenger_view
