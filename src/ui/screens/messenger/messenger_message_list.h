#pragma once
// The message list of the chat panel: a model over the open dialog's messages
// (oldest first) with what each row shows worked out from the message and its
// two neighbours, and a delegate that paints bubbles, date chips and
// game-invite cards. Texts are laid out as plain text, never as markup.

#include "core/l10n/launcher_localizations.h"
#include "core/models/messenger_dialog.h"
#include "core/models/messenger_message.h"
#include "ui/screens/messenger/messenger_list_diff.h"

#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;

namespace velmoro {

class NetworkImageCache;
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
        InviteIconRole, // the invited game's icon address, or empty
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
    // Changes whenever something besides a message and its neighbours may change a row's height.
    int heightStamp() const { return m_heightStamp; }

private:
    // Same members, by id and name, in the same order: the author names rows show.
    static bool sameMembers(const MessengerDialog &a, const MessengerDialog &b);
    bool startsGroup(int row) const;
    bool endsGroup(int row) const;
    // The chip above a row: its day, or empty when the row before is of the same day.
    QString dateChipOf(int row, const MessengerMessage &message) const;
    // The roles of a game-invite card.
    QVariant inviteData(const MessengerMessage &message, int role) const;

    SessionController &m_session;
    QString m_ownUserId;
    MessengerDialogPtr m_dialog;
    std::optional<QString> m_acceptingInviteId;
    int m_heightStamp = 0;
    QString m_language;
};

class MessengerMessageDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `view` gives the widths a row is laid out for: its viewport and its window.
    // `images` (may be null) gives the invites' game icons; the gamepad stands in meanwhile.
    explicit MessengerMessageDelegate(QAbstractItemView *view, NetworkImageCache *images = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The painted bubble or card of a row, in the row's coordinates moved to `rowRect`.
    QRect bubbleRect(const QModelIndex &index, const QRect &rowRect) const;
    QRect joinButtonRect(const QModelIndex &index, const QRect &rowRect) const;
    // The game icon of an invite card; empty for other rows.
    QRect gameIconRect(const QModelIndex &index, const QRect &rowRect) const;
    QRect deleteButtonRect(const QModelIndex &index, const QRect &rowRect) const;
    // How far a row is dragged to the right, by its key; unset, every row is at rest.
    void setDragOffsets(std::function<double(const QString &key)> dragOffsetOf)
    {
        m_dragOffsetOf = std::move(dragOffsetOf);
    }

    // Long chats: rows away from the end are first sized by an estimate and
    // measured when they are painted, so opening one lays out no more text
    // than the screen shows.
    static constexpr int kEstimateFromRows = 300;
    static constexpr int kExactRowsAtEnd = 80;
    // Called by the view's owner once it has laid the rows out again after heightsCorrected().
    void correctionsApplied() { m_correctionPending = false; }

signals:
    void joinPressed(const QModelIndex &index);
    void deletePressed(const QModelIndex &index);
    // A painted row turned out taller or shorter than its estimate; emitted once until correctionsApplied().
    void heightsCorrected();

private:
    // A row's height, kept while its message, its neighbours, the widths and the
    // model's height stamp stay the same: a layout of a long chat then measures
    // only the rows that changed.
    struct HeightEntry {
        MessengerMessagePtr message;
        MessengerMessagePtr previous;
        MessengerMessagePtr next;
        int viewportWidth = 0;
        int windowWidth = 0;
        int stamp = 0;
        bool expired = false;
        bool estimated = false;
        int height = 0;
    };
    int estimatedHeight(const MessengerMessage &message, int viewportWidth, int windowWidth) const;
    int windowWidth(int viewportWidth) const;
    // A painted row's height replaces its estimate; the first change asks for a new layout.
    void keepMeasuredHeight(const MessengerMessage *message, int height) const;
    // The invite's game icon at the painter's density, or null while it is not there.
    QImage inviteIcon(const QModelIndex &index, const QRect &iconRect, const QPainter &painter) const;

    QPointer<QAbstractItemView> m_view;
    QPointer<NetworkImageCache> m_images;
    std::function<double(const QString &key)> m_dragOffsetOf;
    mutable QHash<const MessengerMessage *, HeightEntry> m_heights;
    mutable bool m_correctionPending = false;
    mutable QPointer<const QAbstractItemModel> m_lastModel;
    mutable const MessengerMessageListModel *m_lastMessageModel = nullptr;
    mutable int m_windowWidth = -1;
    mutable int m_windowWidthAt = -1;
    int m_bodyLineHeight = 0;
    int m_smallLineHeight = 0;
    int m_boldLineHeight = 0;
    double m_bodyCharWidth = 0;
};

} // namespace velmoro
