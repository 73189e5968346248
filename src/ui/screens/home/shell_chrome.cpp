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
constexpr QRgb chromeGrey = 0xFF8D8D96;
constexpr QRgb chromeBadgeRed = theme::errorRed;
constexpr QRgb chromeDark = 0xFF1D1D24;

} // namespace

namespace shell_chrome {

void paintIcon(QPainter &painter, const QRectF &box, ShellIcon icon, const QColor &colour)
{
    const theme::IconCanvas c(painter, box);
    c.stroke(colour, c.scaledWidth(1.5, 12));
    const double s = c.side();
    const QRectF &r = c.square();
    switch (icon) {
    case ShellIcon::house: {
        QPainterPath p;
        p.moveTo(c.at(0.12, 0.48));
        p.lineTo(c.at(0.5, 0.14));
        p.lineTo(c.at(0.88, 0.48));
        painter.drawPath(p);
        painter.drawRect(QRectF(c.at(0.24, 0.44), c.at(0.76, 0.86)));
        break;
    }
    case ShellIcon::search:
        painter.drawEllipse(QRectF(c.at(0.14, 0.14), c.at(0.66, 0.66)));
        painter.drawLine(c.at(0.62, 0.62), c.at(0.86, 0.86));
        break;
    case ShellIcon::images:
        painter.drawRoundedRect(QRectF(c.at(0.12, 0.2), c.at(0.88, 0.8)), s * 0.08, s * 0.08);
        painter.drawLine(c.at(0.2, 0.72), c.at(0.42, 0.5));
        painter.drawLine(c.at(0.42, 0.5), c.at(0.58, 0.64));
        painter.drawLine(c.at(0.58, 0.64), c.at(0.8, 0.42));
        break;
    case ShellIcon::factCheck:
        painter.drawRoundedRect(QRectF(c.at(0.12, 0.18), c.at(0.88, 0.82)), s * 0.08, s * 0.08);
        painter.drawLine(c.at(0.24, 0.36), c.at(0.5, 0.36));
        painter.drawLine(c.at(0.24, 0.52), c.at(0.44, 0.52));
        painter.drawLine(c.at(0.54, 0.58), c.at(0.64, 0.68));
        painter.drawLine(c.at(0.64, 0.68), c.at(0.8, 0.44));
        break;
    case ShellIcon::settings:
        painter.drawEllipse(QRectF(c.at(0.36, 0.36), c.at(0.64, 0.64)));
        for (int i = 0; i < 8; ++i) {
            painter.save();
            painter.translate(r.center());
            painter.rotate(i * 45);
            painter.drawLine(QPointF(0, -s * 0.24), QPointF(0, -s * 0.4));
            painter.restore();
        }
        break;
    case ShellIcon::message: {
        QPainterPath p;
        p.addRoundedRect(QRectF(c.at(0.12, 0.16), c.at(0.88, 0.7)), s * 0.1, s * 0.1);
        painter.drawPath(p);
        painter.drawLine(c.at(0.3, 0.7), c.at(0.22, 0.88));
        painter.drawLine(c.at(0.22, 0.88), c.at(0.46, 0.7));
        break;
    }
    case ShellIcon::users:
        painter.drawEllipse(QRectF(c.at(0.18, 0.16), c.at(0.5, 0.48)));
        painter.drawArc(QRectF(c.at(0.06, 0.56), c.at(0.62, 1.1)), 0, 180 * 16);
        painter.drawEllipse(QRectF(c.at(0.56, 0.2), c.at(0.82, 0.46)));
        painter.drawArc(QRectF(c.at(0.56, 0.58), c.at(0.96, 1.0)), 0, 180 * 16);
        break;
    case ShellIcon::person:
        painter.drawEllipse(QRectF(c.at(0.4, 0.06), c.at(0.6, 0.26)));
        painter.drawLine(c.at(0.5, 0.32), c.at(0.5, 0.62));
        painter.drawLine(c.at(0.22, 0.4), c.at(0.78, 0.4));
        painter.drawLine(c.at(0.5, 0.62), c.at(0.34, 0.92));
        painter.drawLine(c.at(0.5, 0.62), c.at(0.66, 0.92));
        break;
    case ShellIcon::user:
        painter.drawEllipse(QRectF(c.at(0.32, 0.12), c.at(0.68, 0.48)));
        painter.drawArc(QRectF(c.at(0.16, 0.58), c.at(0.84, 1.22)), 0, 180 * 16);
        break;
    case ShellIcon::logOut:
        painter.drawLine(c.at(0.4, 0.16), c.at(0.16, 0.16));
        painter.drawLine(c.at(0.16, 0.16), c.at(0.16, 0.84));
        painter.drawLine(c.at(0.16, 0.84), c.at(0.4, 0.84));
        painter.drawLine(c.at(0.4, 0.5), c.at(0.86, 0.5));
        painter.drawLine(c.at(0.7, 0.32), c.at(0.86, 0.5));
        painter.drawLine(c.at(0.7, 0.68), c.at(0.86, 0.5));
        break;
    case ShellIcon::refresh:
        c.refreshArrow();
        break;
    case ShellIcon::download:
        painter.drawLine(c.at(0.5, 0.14), c.at(0.5, 0.64));
        painter.drawLine(c.at(0.3, 0.46), c.at(0.5, 0.64));
        painter.drawLine(c.at(0.7, 0.46), c.at(0.5, 0.64));
        painter.drawLine(c.at(0.18, 0.84), c.at(0.82, 0.84));
        break;
    case ShellIcon::gamepad:
        painter.drawRoundedRect(QRectF(c.at(0.08, 0.3), c.at(0.92, 0.74)), s * 0.18, s * 0.18);
        painter.drawLine(c.at(0.24, 0.52), c.at(0.4, 0.52));
        painter.drawLine(c.at(0.32, 0.44), c.at(0.32, 0.6));
        painter.drawPoint(c.at(0.66, 0.46));
        painter.drawPoint(c.at(0.74, 0.56));
        break;
    case ShellIcon::star: {
        QPainterPath p;
        for (int i = 0; i < 10; ++i) {
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const double radius = (i % 2 == 0 ? 0.44 : 0.19) * s;
            const QPointF point(r.center().x() + radius * std::cos(angle), r.center().y() + radius * std::sin(angle));
            if (i == 0)
                p.moveTo(point);
            else
                p.lineTo(point);
        }
        p.closeSubpath();
        painter.setBrush(colour);
        painter.drawPath(p);
        break;
    }
    case ShellIcon::chevron:
        painter.drawLine(c.at(0.38, 0.22), c.at(0.64, 0.5));
        painter.drawLine(c.at(0.64, 0.5), c.at(0.38, 0.78));
        break;
    case ShellIcon::back:
        c.backArrow(0.8);
        break;
    case ShellIcon::plus:
        painter.drawLine(c.at(0.5, 0.22), c.at(0.5, 0.78));
        painter.drawLine(c.at(0.22, 0.5), c.at(0.78, 0.5));
        break;
    case ShellIcon::dots:
        painter.setBrush(colour);
        for (double x : {0.25, 0.5, 0.75})
            for (double y : {0.25, 0.5, 0.75})
                painter.drawEllipse(c.at(x, y), s * 0.05, s * 0.05);
        break;
    }
}

QSize badgeSize(int count, int minimum)
{
    QFont font = theme::launcherFont(minimum > 20 ? 12 : 10, QFont::Bold);
    const int text = QFontMetrics(font).horizontalAdvance(count_badge::text(count));
    return {std::max(minimum, text + 12), minimum};
}

void paintBadge(QPainter &painter, const QRectF &box, int count, bool selected)
{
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
        painter.setBrush(QColor::fromRgba(0xFFF4F4F7));
        painter.drawRoundedRect(box, 8, 8);
    }
    const QColor iconColour = m_selected ? QColor(Qt::white) : QColor::fromRgba(chromeGrey);
    shell_chrome::paintIcon(painter, QRectF(12, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize), m_icon,
                            iconColour);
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
    m_angle = (m_angle + 24) % 360;
    update();
}

void GamesRefreshButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(0xFFD5D5DD), 1));
    painter.setBrush(Qt::white);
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
    for (GamesRefreshButton *button : {top.refresh, top.narrowRefresh})
        QObject::connect(button, &QAbstractButton::clicked, page, refresh);
    return top;
}

} // namespace velmoro
