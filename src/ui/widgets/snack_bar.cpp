#include "ui/widgets/snack_bar.h"

#include "ui/theme/launcher_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace velmoro {

SnackBar::SnackBar(QWidget *parent, const QString &objectName)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_action(new QPushButton(this))
{
    setObjectName(objectName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 0, 12);
    row->setSpacing(0);
    m_label->setObjectName(objectName + QStringLiteral("_text"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(theme::launcherFont(14, QFont::DemiBold));
    m_label->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
    row->addWidget(m_label, 1);
    m_action->setObjectName(objectName + QStringLiteral("_action"));
    m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                           " font-weight: 800; padding: 0 14px; }")
                                .arg(QColor(theme::launcherOrange).name()));
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, &SnackBar::actionClicked);
    row->addWidget(m_action);
    hide();
}

void SnackBar::present(const QString &text, bool error, const QString &actionText)
{
    m_error = error;
    m_label->setText(text);
    m_action->setText(actionText);
    m_action->setVisible(!actionText.isEmpty());
    // Without an action the text keeps the same margin on both sides.
    layout()->setContentsMargins(16, 12, actionText.isEmpty() ? 16 : 0, 12);
    update();
}

QRect SnackBar::bottomPlace(const QRect &area, int bottomInset) const
{
    const int width = std::max(0, std::min(maxWidth, area.width() - 32));
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    return {area.left() + (area.width() - width) / 2, area.bottom() + 1 - bottomInset - height, width, height};
}

QRect SnackBar::clearOf(QRect bar, const QList<QRect> &obstacles, int top)
{
    constexpr int gap = 10;
    for (qsizetype round = 0; round <= obstacles.size(); ++round) {
        bool moved = false;
        for (const QRect &obstacle : obstacles)
            if (obstacle.isValid() && bar.intersects(obstacle)) {
                bar.moveBottom(obstacle.top() - gap - 1);
                moved = true;
            }
        if (!moved)
            break;
    }
    if (bar.top() < top)
        bar.moveTop(top);
    return bar;
}

QRect SnackBar::shownRect(const QWidget *widget, const QWidget *in)
{
    if (!widget || !in || !widget->isVisible() || (widget != in && !in->isAncestorOf(widget)))
        return {};
    QRect shown = widget->rect();
    for (const QWidget *at = widget; at != in; at = at->parentWidget())
        shown = shown.translated(at->pos()) & at->parentWidget()->rect();
    return shown;
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_error ? theme::errorRed : theme::snackBarSurface));
    painter.drawRoundedRect(rect(), 10, 10);
}

} // namespace velmoro
