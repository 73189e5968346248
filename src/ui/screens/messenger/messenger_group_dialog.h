#pragma once
// The conference dialog of the chat header: the open group's picture, name,
// description and members; for a group the user may manage also editing,
// adding friends, removing members, admin rights and a new picture. It
// follows the messenger controller live and keeps its opening snapshot when
// the group is closed meanwhile. Rows are updated in place; they are made
// anew only when the members (or the candidates) themselves change.

#include "core/models/launcher_friend.h"
#include "core/models/messenger_dialog.h"
#include "core/models/messenger_member.h"

#include "ui/widgets/launcher_layer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace velmoro {

class AppStrings;
class MessengerAvatarView;
class MessengerController;
class NetworkImageCache;
class SessionController;

class MessengerGroupDialog : public LauncherLayer {
    Q_OBJECT
public:
    // A layer over the screen of `context`; `group` is the open group at opening.
    // `images` (may be null) gives the group's, the members' and the friends' pictures.
    MessengerGroupDialog(SessionController &session, MessengerController &messenger, MessengerDialogPtr group,
                         QList<LauncherFriend> friends, NetworkImageCache *images, QWidget *context);

    // The open dialog, or the opening snapshot once none is open.
    MessengerDialogPtr shownGroup() const;
    bool canManage() const;
    // The friends not yet members that the search keeps.
    QList<LauncherFriend> candidates() const;

    void save();
    void addCandidate(const LauncherFriend &person);
    // Picks a file and uploads it as the group's picture; nothing for a cancelled pick.
    QCoro::Task<> pickAvatar();

private:
    struct MemberRow {
        MessengerAvatarView *picture;
        QLabel *name;
        QLabel *role;
        QPushButton *admin;
    };
    // The parts of the card, built in this order.
    QWidget *buildAvatarBox(const AppStrings &texts);
    QHBoxLayout *buildTop(const AppStrings &texts, const QString &fieldLook);
    QHBoxLayout *buildMembersHeading(const AppStrings &texts);
    QScrollArea *buildMemberList();
    void buildAddBox(const AppStrings &texts, const QString &fieldLook);
    QHBoxLayout *buildButtons(const AppStrings &texts);
    void refreshView();
    // The admin button of a member one may manage, and "remove" when `removable`.
    void addMemberActions(QHBoxLayout *line, MemberRow &parts, const MessengerMember &member, bool removable,
                          const AppStrings &texts);
    void makeMemberRows(const QList<MessengerMember> &members, bool manage, const QString &ownId);
    void makeCandidateRows(const QList<LauncherFriend> &shown);

    QStringList m_memberKey;
    QList<MemberRow> m_memberRowList;
    QStringList m_candidateKey;
    QLabel *m_title;
    SessionController &m_session;
    QPointer<MessengerController> m_messenger;
    MessengerDialogPtr m_snapshot;
    QList<LauncherFriend> m_friends;
    QPointer<NetworkImageCache> m_images;
    MessengerAvatarView *m_avatar;
    QToolButton *m_camera;
    QLineEdit *m_name;
    QPlainTextEdit *m_description;
    QLabel *m_memberCount;
    QVBoxLayout *m_memberRows;
    QWidget *m_addBox;
    QLineEdit *m_search;
    QStackedWidget *m_candidatesOrEmpty;
    QVBoxLayout *m_candidateRows;
    QPushButton *m_save;
};

// Opens the dialog over the screen of `context` and returns at once; shows
// nothing when no group is open.
void showGroupManagementDialog(QWidget *context, SessionController &session, MessengerController &messenger,
                               NetworkImageCache *images = nullptr);

} // namespace velmoro
