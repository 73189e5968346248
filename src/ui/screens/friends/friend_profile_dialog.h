#pragma once
// Another player's profile, opened from a friends row: a compact dialog in the
// wide layout, a full-screen page in the narrow one. Each asks for the profile
// once when it opens; the page also runs the relationship action and shows the
// relationship that follows.

#include "core/models/launcher_friend.h"
#include "core/models/launcher_user_profile.h"
#include "ui/screens/friends/friends_rules.h"
#include "ui/widgets/launcher_layer.h"

#include <QCoro/QCoroTask>

#include <QPointer>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velmoro {

class AppStrings;
class FriendActionButton;
class FriendAvatarView;
class FriendProfileHero;
class FriendMiniFriends;
class NetworkImageCache;
class SessionController;

using FriendChatCallback = std::function<void(const LauncherFriend &)>;
using FriendActionCallback = std::function<QCoro::Task<friends_rules::ActionOutcome>(LauncherFriend)>;

// A layer over the screen of `context`; a press beside it closes it.
class FriendProfileDialog final : public LauncherLayer {
    Q_OBJECT
public:
    FriendProfileDialog(SessionController &session, LauncherFriend person, NetworkImageCache *images,
                        FriendChatCallback openChat, QWidget *context);
    enum class State { loading, failed, loaded };
    State state() const { return m_state; }

private:
    QCoro::Task<> load();
    QWidget *buildProfileBox(NetworkImageCache *images);
    QHBoxLayout *buildButtons(const AppStrings &texts);
    void showProfile(const LauncherUserProfile &profile);

    SessionController &m_session;
    LauncherFriend m_friend;
    NetworkImageCache *m_images;
    FriendChatCallback m_openChat;
    State m_state = State::loading;
    QStackedWidget *m_content;
    QLabel *m_name;
    QLabel *m_login;
    QLabel *m_status;
};

class FriendProfilePage final : public QWidget {
    Q_OBJECT
public:
    FriendProfilePage(SessionController &session, LauncherFriend person, NetworkImageCache *images,
                      FriendChatCallback openChat, FriendActionCallback onAction, QWidget *parent = nullptr);
    ~FriendProfilePage() override;

    enum class State { loading, failed, loaded };
    State state() const { return m_state; }
    const LauncherFriend &shownFriend() const { return m_friend; }
    bool busy() const { return m_busy; }
    int shownMiniFriends() const;

    // Covers the shell (or the window) that `context` is shown in, and follows its size.
    void showOver(QWidget *context);
    void pop();
    void retry();
    QCoro::Task<> runRelationshipAction();

signals:
    void popped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<> load(quint64 ticket);
    QWidget *buildStatePane(bool failure, const AppStrings &texts);
    QVBoxLayout *buildDetails(QWidget *body, const AppStrings &texts);
    QHBoxLayout *buildActions(QWidget *body, const AppStrings &texts);
    QWidget *buildMetrics(QWidget *body, const AppStrings &texts);
    void showProfile(const LauncherUserProfile &profile);
    void syncActions();
    bool online() const;

    SessionController &m_session;
    LauncherFriend m_friend;
    NetworkImageCache *m_images;
    FriendChatCallback m_openChat;
    FriendActionCallback m_onAction;
    State m_state = State::loading;
    bool m_busy = false;
    quint64 m_ticket = 0;
    QPointer<QWidget> m_host;

    QStackedWidget *m_content;
    QScrollArea *m_scroll = nullptr;
    FriendProfileHero *m_hero = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_login = nullptr;
    QLabel *m_presence = nullptr;
    QLabel *m_status = nullptr;
    FriendActionButton *m_mainAction = nullptr;
    FriendActionButton *m_chat = nullptr;
    QLabel *m_friendCount = nullptr;
    QLabel *m_onlineValue = nullptr;
    QLabel *m_friendsHeading = nullptr;
    FriendMiniFriends *m_miniFriends = nullptr;
};

} // namespace velmoro
