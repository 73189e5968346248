#pragma once
// The message list of the chat panel: a model over the open dialog's messages
// (oldest first) with what each row shows worked out from the message and its
// two neighbours, and a delegate that paints bubbles, date chips and
// game-invite cards. Texts are laid out as plain text, never as markup.

#include "core/l10n/launcher_localizations.h"
#include "core/models/messenger_dialog.h"
#include "core/models/messenger_message.h"
#include "ui/messenger/messenger_list_diff.h"

#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace velmoro {

class SessionController;

class MessengerMessageListModel final : public messenger_view::KeyedRowsModel<MessengerMessagePtr> {
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // "messenger_message_<id>"
        IsMineRole,
        IsInviteRole,
        AuthorRole,      // the author line of a group's first bubble, or empty
        QuoteAuthorRole, // the quoted author, or empty without a quote
        QuoteRole,       // the quote of a reply
        StatusRole,      // "sending", "failed", "edited" or empty
        ClockRole,
        DateChipRole, // the chip above the row, or empty
        StartsGroupRole,
        EndsGroupRole,
        TickRole, // 0 none, 1 single, 2 double
        DeletedRole,
        InviteTitleRole,
        InviteLineRole, // "<author> invite to game"
        InviteExpiredRole,
        InviteAcceptingRole,
        AuthorNameRole, // the author as a reply names it ("You" for one's own)
    };

    explicit MessengerMessageListModel(SessionController &session, QObject *parent = nullptr);

    // Display role: the body as shown (the deleted note for a deleted message).
    QVariant data(const QModelIndex &index, int role) const override;

    // The signed-in user and the open dialog the rows are read against.
    void setContext(const QString &ownUserId, MessengerDialogPtr dialog);
    messenger_view::ListDiff setMessages(const QList<MessengerMessagePtr> &messages);
    void setAcceptingInvite(const std::optional<QString> &inviteId);
    MessengerMessagePtr messageAt(int row) const { return rowAt(row); }
    int rowOfKey(const QString &key) const;
    bool isMine(const MessengerMessage &message) const { return message.userId() == m_ownUserId; }
    QString authorNameOf(const MessengerMessage &message) const;
    AppStrings strings() const;

private:
    bool startsGroup(int row) const;
    bool endsGroup(int row) const;

    SessionController &m_session;
    QString m_ownUserId;
    MessengerDialogPtr m_dialog;
    std::optional<QString> m_acceptingInviteId;
};

class MessengerMessageDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `view` gives the widths a row is laid out for: its viewport and its window.
    explicit MessengerMessageDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The painted bubble or card of a row, in the row's coordinates moved to `rowRect`.
    QRect bubbleRect(const QModelIndex &index, const QRect &rowRect) const;
    QRect joinButtonRect(const QModelIndex &index, const QRect &rowRect) const;
    QRect deleteButtonRect(const QModelIndex &index, const QRect &rowRect) const;

signals:
    void joinPressed(const QModelIndex &index);
    void deletePressed(const QModelIndex &index);

private:
    QPointer<QAbstractItemView> m_view;
};

} // namespace velmoro
