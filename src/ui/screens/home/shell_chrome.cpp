/*
 * Draws the small navigation pieces in code and assembles the top of a games page. Each setter
 * compares the new state with the stored one, returns early when nothing changed, and otherwise
 * stores it and asks for a repaint; the paint handlers then work from the stored state alone.
 * Badges take two calls: the caller measures with `badgeSize`, places a box of that size and
 * paints into it, so both functions must choose the same font. The selected state swaps colours
 * throughout, because the badge and icon then lie on an orange ground.
 */
#include "ui/screens/home/shell_chrome.h"

#include "ui/theme/focus_ring.h"
#include "ui/theme/icon_canvas.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/count_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmoro {

namespace {

constexpr QRgb chromeOrange = theme::launcherOrange;
constexpr QRgb chromeGrey = theme::homeMutedInk;
constexpr QRgb chromeBadgeRed = theme::errorRed;
constexpr QRgb chromeDark = theme::homeInk;

} // namespace

namespace shell_chrome {

// The height is always `minimum`, and the width grows with the text plus 6 of padding on either
// side. With a minimum of 22, a text 8 wide gives a 22 x 22 circle and a text 24 wide gives a 36 x
// 22 pill. The threshold of 20 for the font has to match the one in `paintBadge`, or the count
// would be drawn in a size it was not measured for.
QSize badgeSize(int count, int minimum)
{
    QFont font = theme::launcherFont(minimum > 20 ? 12 : 10, QFont::Bold);
    const int text = QFontMetrics(font).horizontalAdvance(count_badge::text(count));
    return {std::max(minimum, text + 12), minimum};
}

void paintBadge(QPainter &painter, const QRectF &box, int count, bool selected)
{
    // A zero or negative count paints nothing, so callers may pass a raw counter.
    if (count <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? QColor(Qt::white) : QColor::fromRgba(chromeBadgeRed));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(selected ? QColor::fromRgba(chromeOrange) : QColor(Qt::white));
    painter.setFont(theme::launcherFont(box.height() > 20 ? 12 : 10, QFont::Bold));
    painter.drawText(box, Qt::AlignCenter, count_badge::text(count));
    painter.restore();
}

} // namespace shell_chrome

ShellNavItem::ShellNavItem(ShellIcon icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
}

void ShellNavItem::setRowSize(int height, int iconSize)
{
    setFixedHeight(height);
    m_iconSize = iconSize;
    update();
}

void ShellNavItem::setState(const QString &label, bool selected, int badgeCount)
{
    if (text() == label && m_selected == selected && m_badge == badgeCount)
        return;
    setText(label);
    m_selected = selected;
    m_badge = badgeCount;
    update();
}

void ShellNavItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(chromeOrange));
        painter.drawRoundedRect(box, 8, 8);
    } else if (underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(theme::navItemHover));
        painter.drawRoundedRect(box, 8, 8);
    }
    const QColor iconColour = m_selected ? QColor(Qt::white) : QColor::fromRgba(chromeGrey);
    shell_chrome::paintIcon(painter, QRectF(12, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize), m_icon,
                            iconColour);
    // `right` is the edge the label may reach, and it moves left when a badge takes room. In a row
    // 200 wide with a 22 wide badge it starts at 188, the badge covers 166 to 188, and the label
    // must end at 158. With the icon side of 25 the text begins at 49, which leaves 109 before it
    // is elided.
    double right = width() - 12;
    if (m_badge > 0) {
        const QSize badge = shell_chrome::badgeSize(m_badge, 22);
        const QRectF badgeBox(right - badge.width(), (height() - badge.height()) / 2.0, badge.width(), badge.height());
        shell_chrome::paintBadge(painter, badgeBox, m_badge, m_selected);
        right = badgeBox.left() - 8;
    }
    painter.setPen(m_selected ? QColor(Qt::white) : QColor::fromRgba(chromeDark));
    const QFont font = theme::launcherFont(16, QFont::DemiBold);
    painter.setFont(font);
    const QRectF textBox(12 + m_iconSize + 12, 0, right - (12 + m_iconSize + 12), height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

ShellMenuButton::ShellMenuButton(ShellIcon icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setFixedSize(60, 60);
    setCursor(Qt::PointingHandCursor);
    // Half of the fixed 60 side, so the focus ring follows the round button.
    theme::setFocusRingRadius(this, 30);
}

void ShellMenuButton::setState(bool selected, int badgeCount)
{
    if (m_selected == selected && m_badge == badgeCount)
        return;
    m_selected = selected;
    m_badge = badgeCount;
    update();
}

void ShellMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(chromeOrange));
        painter.drawEllipse(rect());
    }
    shell_chrome::paintIcon(painter, QRectF((60 - 27) / 2.0, (60 - 27) / 2.0, 27, 27), m_icon,
                            m_selected ? QColor(Qt::white) : QColor::fromRgba(chromeGrey));
    if (m_badge > 0) {
        const QSize badge = shell_chrome::badgeSize(m_badge, 17);
        // The badge is anchored by its right edge, 8 in from the button's, so a longer count grows
        // leftwards over the icon and is not cut off at the side.
        shell_chrome::paintBadge(painter, QRectF(width() - 8 - badge.width(), 9, badge.width(), badge.height()),
                                 m_badge, m_selected);
    }
}

GamesRefreshButton::GamesRefreshButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("games_refresh_button"));
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
}

// The button is disabled for as long as the refresh runs, so it cannot be clicked again before the
// caller passes false. Passing the same value twice leaves the running timer alone.
void GamesRefreshButton::setRefreshing(bool refreshing)
{
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    setEnabled(!refreshing);
    theme::setSpinTimer(*this, m_spinTimer, refreshing, 40);
    update();
}

void GamesRefreshButton::timerEvent(QTimerEvent *)
{
    // A step of 24 degrees makes a full turn in 15 ticks; the remainder keeps the angle below 360.
    m_angle = (m_angle + 24) % 360;
    update();
}

void GamesRefreshButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(theme::refreshButtonBorder), 1));
    painter.setBrush(Qt::white);
    // The half-pixel inset centres the 1 wide outline on whole pixels and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (m_refreshing) {
        theme::paintSpinnerArc(painter, QRectF(11, 11, 18, 18), m_angle, QColor::fromRgba(chromeOrange), 2.5);
    } else {
        shell_chrome::paintIcon(painter, QRectF(9, 9, 22, 22), ShellIcon::refresh, QColor::fromRgba(chromeDark));
    }
}

QLabel *makeSectionTitle(QWidget *parent, int pixelSize)
{
    auto *label = new QLabel(parent);
    label->setFont(theme::launcherFont(pixelSize, pixelSize > 16 ? QFont::ExtraBold : QFont::DemiBold));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Expects a `page` without a layout, since it installs its own. Both refresh buttons are built and
// neither is hidden here, so the caller shows the one that suits the width and keeps their
// refreshing state in step.
GamesPageTop buildGamesPageTop(QWidget *page, std::function<void()> refresh)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    GamesPageTop top{};
    top.frame = new ShellPageFrame(page);
    outer->addWidget(top.frame);
    QVBoxLayout *column = top.frame->column();
    top.refresh = new GamesRefreshButton;
    top.header = new DesktopPageHeader(top.refresh);
    column->addWidget(top.header);
    top.narrowRefreshRow = new QWidget;
    auto *row = new QHBoxLayout(top.narrowRefreshRow);
    row->setContentsMargins(16, 0, 16, 8);
    row->addStretch(1);
    top.narrowRefresh = new GamesRefreshButton;
    row->addWidget(top.narrowRefresh);
    column->addWidget(top.narrowRefreshRow);
    // `page` is the context of both connections, so they end with the page and `refresh` may
    // safely capture it.
    for (GamesRefreshButton *button : {top.refresh, top.narrowRefresh})
        QObject::connect(button, &QAbstractButton::clicked, page, refresh);
    return top;
}

} // namespace velmoro
