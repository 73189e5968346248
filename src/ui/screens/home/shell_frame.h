/*
 * Builds the navigation around a page and reports what the user picks. A choice leaves a widget
 * through the callback or dialog entry given to its constructor, and the new state comes back
 * through a refresh or setter call, so the widgets are updated rather than rebuilt. The balance
 * tile, sidebar and mobile header keep a reference to the session, which must therefore outlive
 * them. The sidebar also keeps its current sizes, which depend on its height and on how many
 * entries it shows.
 */
#pragma once
// The shell's frame around its page: the wide sidebar, the narrow header and
// bottom menu and the swipe-back strip.

#include "ui/screens/home/home_pages.h"
#include "ui/screens/home/shell_rules.h"
#include "ui/widgets/snack_bar_queue.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace velmoro {

class ElidedLabel;
class NetworkImageCache;
class SessionController;
class ShellMenuButton;
class ShellNavItem;

class DesktopBalanceTile : public QWidget {
    Q_OBJECT
public:
    DesktopBalanceTile(SessionController &session, HomeDialog topUp, QWidget *parent = nullptr);
    void refreshFromSession();

protected:
    void mouseReleaseEvent(QMouseEvent *) override;
    // Key events arrive only while the tile has keyboard focus, so its focus policy matters as
    // much as this handler.
    void keyPressEvent(QKeyEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void refreshBalance();

    SessionController &m_session;
    HomeDialog m_topUp;
    QLabel *m_caption;
    QLabel *m_value;
};

class DesktopUserTile : public QWidget {
    Q_OBJECT
public:
    explicit DesktopUserTile(QWidget *parent = nullptr);
    // avatarUrl empty: the name's initial instead of a picture.
    void setUser(const QString &name, const QString &login, const QString &avatarUrl = {});
    void setImageCache(NetworkImageCache *images);
    QString nameText() const;
    QString loginText() const;
    // Returns the member itself, not a copy; copy it to compare the address before and after
    // setUser.
    const QString &avatarUrl() const { return m_avatarUrl; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *m_name;
    QLabel *m_login;
    QString m_initial;
    QString m_avatarUrl;
    // Null until setImageCache is called, which can be after the first setUser. The plain pointer
    // is not cleared when the cache is destroyed, so the cache has to outlive its use here.
    NetworkImageCache *m_images = nullptr;
};

class DesktopSidebar : public QWidget {
    Q_OBJECT
public:
    DesktopSidebar(SessionController &session, std::function<void(LauncherSection)> onSelect, HomeDialogs dialogs,
                   QWidget *parent = nullptr);
    void refresh(LauncherSection section, bool hasScreenshots);
    void setImageCache(NetworkImageCache *images);
    // True for the tight sizes as well, since sidebarTightMetrics also sets compact.
    bool isCompact() const { return m_metrics.compact; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The size rules depend on this count: at the full sizes one more entry needs 52 px, a 48 px
    // row and 4 px of spacing.
    int shownEntries() const;
    void applyMetrics(const home_shell::SidebarMetrics &metrics);
    QWidget *buildNavList(std::function<void(LauncherSection)> onSelect);
    QPushButton *buildSignOutButton();
    // Tighter rows when the full ones do not fit, and the open entry in view.
    void fitToHeight(bool resized);

    SessionController &m_session;
    HomeDialogs m_dialogs;
    QVBoxLayout *m_column;
    QLabel *m_logo;
    QScrollArea *m_scroll;
    QVBoxLayout *m_entries;
    // A spacer is no widget: after its size is changed, the layout holding it must be invalidated
    // before the new gap shows.
    QSpacerItem *m_groupGap;
    QList<ShellNavItem *> m_rows;
    // Turns null by itself if the row is destroyed, so a stale row is never compared or scrolled
    // to.
    QPointer<ShellNavItem> m_keptInView;
    // Value-initialized, so every size is 0 and compact is false until real metrics are applied.
    home_shell::SidebarMetrics m_metrics{};
    QLabel *m_libraryTitle;
    QLabel *m_launcherTitle;
    // With all nine shown, the column needs 824 px at the full sizes, 582 px at the compact ones
    // and 476 px at the tight ones.
    ShellNavItem *m_home, *m_catalog, *m_screenshots, *m_moderation, *m_gameSettings, *m_messages, *m_friends,
        *m_character, *m_profile;
    DesktopBalanceTile *m_balance;
    DesktopUserTile *m_user;
    QPushButton *m_signOut;
};

class MobileHeader : public QWidget {
    Q_OBJECT
public:
    MobileHeader(SessionController &session, std::function<void()> onBack, HomeDialog topUp, QWidget *parent = nullptr);
    void refresh(const QString &title, bool showBack);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    SessionController &m_session;
    HomeDialog m_topUp;
    QPushButton *m_back;
    QWidget *m_backGap;
    ElidedLabel *m_title;
    QPushButton *m_balance;
};

class MobileBottomMenu : public QWidget {
    Q_OBJECT
public:
    MobileBottomMenu(std::function<void(LauncherSection)> onSelect, QWidget *parent = nullptr);
    // Unlike the sidebar and the header, this menu holds no session, so the moderation right and
    // count have to be passed in on each refresh.
    void refresh(LauncherSection section, bool canModerate, int moderationCount);

private:
    ShellMenuButton *m_home, *m_catalog, *m_review, *m_profile, *m_messages;
};

// The 24 px strip along the left edge: a drag of 54 px or a fast fling goes back.
// A press that does not move reaches the widget under the strip as a click.
class ShellEdgeBackStrip : public QWidget {
    Q_OBJECT
public:
    ShellEdgeBackStrip(std::function<void()> onBack, QWidget *parent = nullptr);
    double dragDistance() const { return m_distance; }
    // A drag runs dragStart, then dragUpdate for each move, then dragEnd; being public, the three
    // can also be driven without mouse events.
    void dragStart();
    void dragUpdate(double dx);
    void dragEnd(double velocity);

protected:
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    std::function<void()> m_onBack;
    double m_distance = 0;
    double m_lastX = 0;
    qint64 m_lastMs = 0;
    double m_velocity = 0;
    // Kept in global coordinates because the strip's own ones mean nothing to the widget below it;
    // they can be mapped into whichever widget is to get the click.
    QPointF m_pressGlobal;
    double m_travel = 0;
};

} // namespace velmoro
