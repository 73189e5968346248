#pragma once
// The shell's frame around its page: the wide sidebar, the narrow header and
// bottom menu, the swipe-back strip and the queue of snack bars.

#include "ui/shell/shell_rules.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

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

protected:
    void paintEvent(QPaintEvent *) override;

private:
    SessionController &m_session;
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

// Snack bars one after another at the bottom of the shell.
class ShellSnackBars : public QWidget {
    Q_OBJECT
public:
    explicit ShellSnackBars(QWidget *parent);
    void enqueue(const QString &text, bool error, int durationMs);
    // With an action the bar stays until the action is used or the bar dismissed.
    void enqueueWithAction(const QString &text, const QString &actionText, std::function<void()> action);
    void dismiss();
    QStringList queuedTexts() const;
    QString shownText() const;
    void place(int bottomInset);

private:
    struct Item {
        QString text;
        bool error;
        int durationMs;
        QString actionText = {};
        std::function<void()> action = {};
    };
    void showNext();

protected:
    void mouseReleaseEvent(QMouseEvent *) override { dismiss(); }

private:
    QList<Item> m_queue;
    QLabel *m_label;
    QPushButton *m_action;
    std::function<void()> m_currentAction;
    QTimer *m_timer;
    bool m_showing = false;
    int m_bottomInset = 18;
};

} // namespace velmoro
