#pragma once
// The open dialog: header, pinned message, "Load older", the message list and
// the composer; "Select a dialog" while none is open. One panel serves every
// dialog, so it keeps the unsent text and the reply target per dialog: a
// quote never leaves the dialog it was chosen in, and coming back to a dialog
// finds both as they were. The panel changes nothing itself: sends and
// message actions go to the controller, invites to the session. The message
// actions (sheet, menu) are in messenger_chat_actions.cpp.

#include "core/models/messenger_dialog.h"
#include "core/models/messenger_message.h"
#include "ui/screens/messenger/messenger_action_sheet.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

namespace velmoro {

class AppStrings;
class ElidedLabel;
class MessengerAvatarView;
class MessengerComposer;
class MessengerController;
class MessengerMessageDelegate;
class MessengerMessageGestures;
class MessengerMessageListModel;
class NetworkImageCache;
class SessionController;

class MessengerChatPanel final : public QWidget {
    Q_OBJECT
public:
    // `images` (may be null) gives the dialog's picture and the invites' game icons.
    MessengerChatPanel(SessionController &session, NetworkImageCache *images = nullptr, QWidget *parent = nullptr);

    void setMessenger(MessengerController *messenger);
    // Narrow: a back button, no border. `onWindowButton` empty: no separate-window button.
    void setForm(bool narrow, std::function<void()> onWindowButton);
    void updateFromState();

    MessengerMessageListModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    MessengerComposer *composer() const { return m_composer; }
    const std::optional<MessengerMessage> &replyTo() const { return m_replyTo; }
    MessengerAvatarView *headerAvatar() const { return m_avatar; }
    MessengerMessageGestures *gestures() const { return m_gestures; }

    // The actions of a message's sheet and menu, in their order, by key: "reply", "copy", "edit", "pin", "delete".
    QStringList actionKeysFor(const MessengerMessage &message) const;
    QList<MessengerActionEntry> actionEntriesFor(const MessengerMessage &message) const;
    void runAction(const QString &key, const MessengerMessage &message);
    void send();

private:
    // The parts, built in this order.
    QWidget *buildIdlePage();
    QWidget *buildHeader();
    void buildPinnedBar();
    void buildMessageList();
    void layOut(QWidget *idle, QWidget *header);
    void followScrolling();
    void connectControls();
    void repaintInvitesShowing(const QString &url);
    // updateFromState() in steps.
    void showNoDialog(const AppStrings &texts);
    void updateHeader(const MessengerDialog &dialog, const AppStrings &texts);
    void updateAboveList(const MessengerDialog &dialog, const AppStrings &texts);
    void updateMessages(const MessengerDialogPtr &dialog, const AppStrings &texts);
    void showLoadingWhileEmpty();

    struct Draft {
        QString text;
        std::optional<MessengerMessage> replyTo;
        std::optional<QString> replyAuthor;
    };
    void switchDraft(qint64 from, qint64 to);
    // The reply target, the action sheet and the menu are each about one
    // message: once a change of the rows shows it deleted, they go with it.
    void watchActionTargets();
    void dropActionsOnDeletedIn(int first, int last);
    void showMessageMenu(const QPoint &position);
    static QCoro::Task<> runActionSheet(QPointer<MessengerChatPanel> panel, MessengerMessage message);
    void followLatest(bool animated);
    // The player scrolled the list (wheel, bar, keys): no animation pulls it
    // on, and a scroll away from the newest message ends following until the
    // player comes back to it.
    void playerScrolled(int from, int to);
    // Tells the controller whether the reader follows the newest message.
    void tellFollowing();
    void applyCorrectedHeights();
    void maybeLoadOlder();
    void acceptInvite(const MessengerMessage &message);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The message list's focus and keys; true when the event is used up.
    bool listKeyEvent(QEvent *event);
    static QCoro::Task<> runAccept(QPointer<MessengerChatPanel> panel, QCoro::Task<> accepting);

    SessionController &m_session;
    QPointer<NetworkImageCache> m_images;
    QPointer<MessengerController> m_messenger;
    MessengerMessageListModel *m_model;
    MessengerMessageDelegate *m_delegate;
    MessengerMessageGestures *m_gestures;
    QStackedWidget *m_pages;
    QLabel *m_selectHint;
    QToolButton *m_windowButtonIdle;
    QWidget *m_chat;
    QToolButton *m_back;
    MessengerAvatarView *m_avatar;
    ElidedLabel *m_title;
    QLabel *m_verified;
    ElidedLabel *m_subtitle;
    QToolButton *m_windowButton;
    QToolButton *m_manage;
    QWidget *m_pinnedBar;
    QLabel *m_pinnedText;
    QToolButton *m_unpin;
    QPushButton *m_loadOlder;
    QStackedWidget *m_listOrEmpty;
    QLabel *m_noMessages;
    QProgressBar *m_messagesLoading;
    QListView *m_list;
    MessengerComposer *m_composer;
    QVariantAnimation *m_scrollAnimation;
    std::function<void()> m_onWindowButton;
    bool m_narrow = false;

    std::optional<MessengerMessage> m_replyTo;
    std::optional<QString> m_replyAuthor;
    QHash<qint64, Draft> m_drafts;
    std::optional<QString> m_acceptingInviteId;
    int m_lastMessageCount = 0;
    bool m_followScheduled = false;
    bool m_followLaysOutAll = false;
    bool m_stickToBottom = true;
    bool m_readerLeftEnd = false;
    QPointer<MessengerActionSheet> m_actionSheet;
    QPointer<QMenu> m_messageMenu;
    QString m_actionsMessageId; // the message of the open sheet or menu
    int m_lastScrollValue = 0;
    qint64 m_shownDialogId = 0;
};

} // namespace velmoro
