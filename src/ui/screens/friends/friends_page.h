#pragma once
// The friends section: the player's friends, the requests to and from the
// player, a search for other players, and every relationship action on a
// listed player. The page keeps only its search, tab and busy state; the
// lists, the loading flag and the error text come from the session.

#include "core/models/launcher_friend.h"
#include "ui/screens/friends/friend_list.h"
#include "ui/screens/friends/friends_rules.h"
#include "ui/widgets/section_page.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QSet>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace velmoro {

class FriendActionButton;
class FriendIncomingBadge;
class FriendInviteDialog;
class FriendProfileDialog;
class FriendProfilePage;
class FriendTabButton;
class FriendsBusySpinner;
class NetworkImageCache;
class SessionController;

class FriendsPage final : public ShellSectionPage {
    Q_OBJECT
public:
    struct Actions {
        // Opens the chat with the player (the shell's messenger section).
        std::function<void(const LauncherFriend &)> openChat;
        NetworkImageCache *images = nullptr;
    };

    FriendsPage(SessionController &session, bool isDesktop, Actions actions, QWidget *parent = nullptr);
    ~FriendsPage() override;

    void refreshFromSession() override;
    void setDesktop(bool desktop) override;
    bool isDesktop() const { return m_desktop; }

    // The relationship action of a row (asks before removing a friend).
    QCoro::Task<friends_rules::ActionOutcome> handleAction(LauncherFriend person);
    QCoro::Task<> decline(LauncherFriend person);
    void showProfile(const LauncherFriend &person);
    QCoro::Task<> showInviteDialog();

    int selectedTab() const { return m_selectedTab; }
    void selectTab(int tab);
    // The incoming requests tab from the top, leaving a search (the header badge's tap).
    void showIncomingRequests();
    bool searching() const { return m_searching; }
    bool searchMode() const;
    const QList<LauncherFriend> &searchResults() const { return m_searchResults; }
    const QSet<QString> &busyIds() const { return m_busyIds; }
    // The list the body shows now, or null while a spinner shows.
    FriendListView *shownList() const;
    FriendInviteDialog *inviteDialog() const;
    FriendProfilePage *profilePage() const;

private:
    void scheduleSearch(const QString &text);
    void clearSearch();
    QCoro::Task<> runSearch();
    QCoro::Task<bool> confirmRemove(LauncherFriend person);
    void onRowPressed(const LauncherFriend &person, FriendRowButton button);
    void openChat(const LauncherFriend &person);
    void syncBusy();
    void syncBody();
    void applyForm();
    QHBoxLayout *buildHeader(const AppStrings &texts);
    QWidget *buildSearch(const AppStrings &texts);
    QWidget *buildErrorLine(const AppStrings &texts);
    QWidget *buildTabs();
    QStackedWidget *buildBody();

    SessionController &m_session;
    Actions m_actions;
    bool m_desktop;

    QList<LauncherFriend> m_searchResults;
    QSet<QString> m_busyIds;
    bool m_searching = false;
    int m_selectedTab = 0;
    QTimer *m_searchTimer;

    QLabel *m_title;
    QLabel *m_subtitle;
    FriendActionButton *m_refresh;
    FriendActionButton *m_invite;
    FriendIncomingBadge *m_badge;
    QWidget *m_searchBox;
    QLineEdit *m_search;
    QToolButton *m_clear;
    QWidget *m_errorLine;
    QLabel *m_errorText;
    QWidget *m_tabsRow;
    QList<FriendTabButton *> m_tabs;
    QStackedWidget *m_content;
    FriendsBusySpinner *m_spinner;
    QList<FriendListView *> m_tabLists;
    FriendListView *m_searchList;
    QPointer<FriendInviteDialog> m_inviteDialog;
    QPointer<FriendProfileDialog> m_profileDialog;
    QPointer<FriendProfilePage> m_profilePage;
};

} // namespace velmoro
