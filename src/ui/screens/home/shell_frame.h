#pragma once
// The shell's frame around its page: the wide sidebar, the narrow header and
// bottom menu, the swipe-back strip and the queue of snack bars.

#include "ui/screens/home/shell_rules.h"
#include "ui/widgets/snack_bar.h"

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
    DesktopBalanceTile(SessionController &session, QWidget *parent = nullptr);
    void refreshFromSession();

protected:
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void refreshBalance();

    SessionController &m_session;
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
    const QString &avatarUrl() const { return m_avatarUrl; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *m_name;
    QLabel *m_login;
    QString m_initial;
    QString m_avatarUrl;
    NetworkImageCache *m_images = nullptr;
};

class DesktopSidebar : public QWidget {
    Q_OBJECT
public:
    DesktopSidebar(SessionController &session, std::function<void(LauncherSection)> onSelect,
                   QWidget *parent = nullptr);
    void refresh(LauncherSection section, bool hasScreenshots);
    void setImageCache(NetworkImageCache *images);
    bool isCompact() const { return m_metrics.compact; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int shownEntries() const;
    void applyMetrics(const home_shell::SidebarMetrics &metrics);
    QWidget *buildNavList(std::function<void(LauncherSection)> onSelect);
    QPushButton *buildSignOutButton();
    // Tighter rows when the full ones do not fit, and the open entry in view.
    void fitToHeight(bool resized);

    SessionController &m_session;
    QVBoxLayout *m_column;
    QLabel *m_logo;
    QScrollArea *m_scroll;
    QVBoxLayout *m_entries;
    QSpacerItem *m_groupGap;
    QList<ShellNavItem *> m_rows;
    QPointer<ShellNavItem> m_keptInView;
    home_shell::SidebarMetrics m_metrics{};
    QLabel *m_libraryTitle;
    QLabel *m_launcherTitle;
    ShellNavItem *m_home, *m_catalog, *m_screenshots, *m_moderation, *m_gameSettings, *m_messages, *m_friends,
        *m_character, *m_profile;
    DesktopBalanceTile *m_balance;
    DesktopUserTile *m_user;
    QPushButton *m_signOut;
};

class MobileHeader : public QWidget {
    Q_OBJECT
public:
    MobileHeader(SessionController &session, std::function<void()> onBack, QWidget *parent = nullptr);
    void refresh(const QString &title, bool showBack);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    SessionController &m_session;
    QPushButton *m_back;
    QWidget *m_backGap;
    ElidedLabel *m_title;
    QPushButton *m_balance;
};

class MobileBottomMenu : public QWidget {
    Q_OBJECT
public:
    MobileBottomMenu(std::function<void(LauncherSection)> onSelect, QWidget *parent = nullptr);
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
    QPointF m_pressGlobal;
    double m_travel = 0;
};

// Single-shot timing of the snack bars; tests hand in one they fire by hand.
class SnackBarTimer {
public:
    virtual ~SnackBarTimer() = default;
    virtual void start(int ms, std::function<void()> expire) = 0;
    virtual void stop() = 0;
};

// Snack bars one after another at the bottom of the shell, above whatever
// panel, composer or layer button lies there. Every bar times out, so none
// holds back the ones queued after it.
class ShellSnackBars : public SnackBar {
    Q_OBJECT
public:
    static constexpr int actionDurationMs = 6000;

    explicit ShellSnackBars(QWidget *parent);
    ~ShellSnackBars() override;
    void setTimer(std::unique_ptr<SnackBarTimer> timer);
    void enqueue(const QString &text, bool error, int durationMs);
    void enqueueWithAction(const QString &text, const QString &actionText, std::function<void()> action,
                           int durationMs = actionDurationMs);
    // A message notice (`open` empty: no action). A notice arriving while another is shown or
    // waiting joins it: the one bar reads `collapsedText(count)`, and its action opens the latest
    // notice when all share `key`, else runs `openAll`.
    struct MessageNotice {
        QString text;
        QString actionText;
        std::function<void()> open;
        qint64 key = 0;
        std::function<QString(int)> collapsedText;
        std::function<void()> openAll;
    };
    void enqueueMessage(MessageNotice notice, int durationMs);
    void dismiss();
    QStringList queuedTexts() const;
    QString shownText() const;
    QString shownActionText() const;
    // The places the bar keeps clear of, in the parent's coordinates; asked at every placing.
    void setObstacles(std::function<QList<QRect>()> obstacles);
    // `leftInset`: the sidebar beside the page; the bar is centred over the page.
    void place(int bottomInset, int leftInset = 0);

private:
    struct Item {
        QString text;
        bool error = false;
        int durationMs = 0;
        QString actionText = {};
        std::function<void()> action = {};
        int messages = 0; // notices collapsed into this bar; 0 for any other bar
        qint64 key = 0;
        bool mixedKeys = false;
    };
    static void join(Item &bar, MessageNotice &notice);
    void showNext();
    void showItem();

protected:
    void mouseReleaseEvent(QMouseEvent *) override { dismiss(); }

private:
    QList<Item> m_queue;
    std::optional<Item> m_current;
    std::unique_ptr<SnackBarTimer> m_timer;
    std::function<QList<QRect>()> m_obstacles;
    int m_bottomInset = 18;
    int m_leftInset = 0;
};

} // namespace velmoro
