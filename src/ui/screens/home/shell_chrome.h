#pragma once
// The shell's chrome: navigation rows and menu buttons with badges,
// the balance and user tiles and the refresh button.
// Everything is drawn in code; outside texts are plain text.

#include "ui/theme/shell_icons.h"
#include "ui/widgets/page_frame.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace velmoro {

class SessionController;

namespace shell_chrome {
// A pill with the count ("99+" above 99); nothing for 0.
void paintBadge(QPainter &painter, const QRectF &box, int count, bool selected);
QSize badgeSize(int count, int minimum);
} // namespace shell_chrome

// A sidebar row: icon, label and an optional badge; orange when selected.
class ShellNavItem : public QAbstractButton {
    Q_OBJECT
public:
    ShellNavItem(ShellIcon icon, QWidget *parent = nullptr);
    void setState(const QString &label, bool selected, int badgeCount);
    // The row's height and icon side; the compact sidebar has tighter rows.
    void setRowSize(int height, int iconSize);
    bool selected() const { return m_selected; }
    int badgeCount() const { return m_badge; }
    // Narrower than the list beside a scroll bar: the label is cut, never the row.
    QSize sizeHint() const override { return {200, height()}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ShellIcon m_icon;
    bool m_selected = false;
    int m_badge = 0;
    int m_iconSize = 25;
};

// A round bottom-menu button.
class ShellMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    ShellMenuButton(ShellIcon icon, QWidget *parent = nullptr);
    void setState(bool selected, int badgeCount);
    bool selected() const { return m_selected; }
    int badgeCount() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ShellIcon m_icon;
    bool m_selected = false;
    int m_badge = 0;
};

// A 40 x 40 outlined square; a spinner while refreshing.
class GamesRefreshButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit GamesRefreshButton(QWidget *parent = nullptr);
    void setRefreshing(bool refreshing);
    bool refreshing() const { return m_refreshing; }

protected:
    void paintEvent(QPaintEvent *) override;
    void timerEvent(QTimerEvent *) override;

private:
    bool m_refreshing = false;
    int m_spinTimer = 0;
    int m_angle = 0;
};

QLabel *makeSectionTitle(QWidget *parent, int pixelSize = 16);

// The top of a games page: its scrolling frame, the desktop header with a
// refresh button and the narrow layout's refresh row; both buttons call `refresh`.
struct GamesPageTop {
    ShellPageFrame *frame;
    DesktopPageHeader *header;
    GamesRefreshButton *refresh;
    QWidget *narrowRefreshRow;
    GamesRefreshButton *narrowRefresh;
};
GamesPageTop buildGamesPageTop(QWidget *page, std::function<void()> refresh);

} // namespace velmoro
