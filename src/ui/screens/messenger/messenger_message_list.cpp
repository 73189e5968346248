/*
 * Turns the open dialog's messages into row data for painting and layout, worked out when asked
 * for rather than stored. data() looks up the record, then reads it against the signed-in user,
 * the dialog, the interface strings and, for group edges and date chips, the neighbouring rows.
 * setContext() and setAcceptingInvite() change what rows are read against and touch them only when
 * something they show may differ. The height stamp tells a holder of row heights when a change of
 * context makes them stale.
 */
#include "ui/screens/messenger/messenger_message_list.h"

#include "core/state/messenger/messenger_reply_text.h"
#include "core/state/session_controller.h"
#include "core/utils/shown_text.h"
#include "ui/screens/messenger/messenger_view_rules.h"

namespace velmoro {

namespace {

// A game invite shows as a card while it is not deleted.
bool messengerShowsInvite(const MessengerMessage &message)
{
    // The check for a null invite is what lets inviteData() read the invite's fields once this
    // returns true. A deleted invite fails here and is laid out as a bubble with the deleted note.
    return message.kind() == MessengerMessageKind::gameInvite && message.gameInvite() && !message.deleted();
}

// The body as a bubble shows it: without its quote, bounded; the deleted note for a deleted message.
QString messengerShownBody(const MessengerMessage &message, const AppStrings &texts)
{
    if (message.deleted())
        return texts.deletedMessage();
    return shown_text::boundedText(messenger_reply::parseMessageText(message.text()).body, shown_text::kMaxBody);
}

// The quoted text (`quote`) or the quoted author of a reply; empty for other messages.
QString messengerQuotePart(const MessengerMessage &message, bool quote)
{
    // Without an author the layout leaves out the quote block, so a deleted reply shows only its
    // note.
    if (message.deleted())
        return QString();
    const auto parts = messenger_reply::parseMessageText(message.text());
    if (!parts.author)
        return QString();
    if (quote)
        return shown_text::boundedText(parts.quote.value_or(QString()), shown_text::kMaxLine);
    // An author that is present but empty gets a fixed name, because an empty result would read as
    // "no quote" and drop the block.
    return parts.author->isEmpty() ? QStringLiteral("Velmoro")
                                   : shown_text::boundedText(*parts.author, shown_text::kMaxLine);
}

QString messengerStatusText(const MessengerMessage &message, const AppStrings &texts)
{
    // Pending comes first: a message marked both pending and failed reads as pending, and the row
    // layout settles its failed flag the same way.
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
    // A new record of the same dialog comes with nearly every message (its last
    // message, its unread count): rows read only its kind and its members.
    const bool sameDialog = dialog && m_dialog && dialog->id() == m_dialog->id();
    // True when what rows read from the dialog is unchanged, so a new record that differs only in
    // its unread count leaves the rows alone. It has to be worked out before the members are
    // overwritten below.
    const bool rowsRead = sameDialog && dialog->isGroup() == m_dialog->isGroup() && sameMembers(*dialog, *m_dialog);
    const bool changed = ownUserId != m_ownUserId || language != m_language || (dialog != m_dialog && !rowsRead);
    // Author lines come and go with these; the rest of a height is the message's and its neighbours'.
    if (ownUserId != m_ownUserId || !dialog != !m_dialog || language != m_language
        || (dialog && m_dialog && (!sameDialog || dialog->isGroup() != m_dialog->isGroup())))
        ++m_heightStamp;
    // A renamed member touches the rows without raising the stamp, since an author line is one
    // line high whatever name fills it. The members and the stamp are set before touchAllRows(),
    // so a row read again because of it sees the new context.
    m_language = language;
    m_ownUserId = ownUserId;
    m_dialog = std::move(dialog);
    if (changed)
        touchAllRows();
}

bool MessengerMessageListModel::sameMembers(const MessengerDialog &a, const MessengerDialog &b)
{
    const QList<MessengerMember> &left = a.members();
    const QList<MessengerMember> &right = b.members();
    // Equal sizes make one index valid in both lists below.
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 0; i < left.size(); ++i)
        if (left[i].userId() != right[i].userId() || left[i].name() != right[i].name())
            return false;
    return true;
}

messenger_view::ListDiff MessengerMessageListModel::setMessages(const QList<MessengerMessagePtr> &messages)
{
    // The id serves as the row's key here, as it does in KeyRole and rowOfKey().
    return replaceRows(
        messages, [](const MessengerMessagePtr &m) { return m->id(); }, 1);
}

void MessengerMessageListModel::setAcceptingInvite(const std::optional<QString> &inviteId)
{
    if (inviteId == m_acceptingInviteId)
        return;
    m_acceptingInviteId = inviteId;
    // The height stamp stays as it is: accepting changes how a card looks, not how tall it is.
    touchAllRows();
}

int MessengerMessageListModel::rowOfKey(const QString &key) const
{
    // The prefix has to match the one data() puts before the id for KeyRole:
    // "messenger_message_42" is looked up as "42". Other keys, and ids not in the list, give -1.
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
    // The first row has none before it and so starts a group. The row itself has to exist; data()
    // calls this only after finding its message.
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
    // Only the row directly before is compared, which relies on the messages being in order of
    // date. The label is made against the present time at each call, so the same message can get
    // another label later.
    const MessengerMessagePtr previous = rowAt(row - 1);
    if (previous && messenger_view::isSameDay(previous->date(), message.date()))
        return QString();
    return messenger_view::dateChipLabel(message.date(), QDateTime::currentDateTime(), m_session.strings());
}

QVariant MessengerMessageListModel::inviteData(const MessengerMessage &message, int role) const
{
    // The invite's fields are read only behind this flag. Other messages get an empty string or
    // false, except for InviteLineRole, which is worded for any message.
    const bool invite = messengerShowsInvite(message);
    switch (role) {
    case InviteTitleRole:
        return invite ? shown_text::boundedText(message.gameInvite()->gameTitle(), shown_text::kMaxLine) : QString();
    case InviteLineRole:
        return QString(shown_text::boundedText(authorNameOf(message), shown_text::kMaxLine) + QLatin1Char(' ')
                       + m_session.strings().inviteToGame().toLower());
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
        // An author line needs a group dialog, another person's message that is not deleted, and
        // the first row of a group. The layout adds height for the line whenever this is not
        // empty.
        if (m_dialog && m_dialog->isGroup() && !mine && !message->deleted() && startsGroup(index.row()))
            return shown_text::boundedText(authorNameOf(*message), shown_text::kMaxLine);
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
        // One's own message gives 1 while pending and 2 afterwards. 0 stands for no tick, and the
        // layout then reserves no width for one in the footer.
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

} // namespace velmoro
