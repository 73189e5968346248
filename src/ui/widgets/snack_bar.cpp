/*
 * Draws a rounded bar with a text and an action button, and works out rectangles for placing it.
 * present() fills the bar but neither shows nor places it; that is left to the owner. In one-line
 * mode m_line keeps the full line while the label holds only the part that fits, cut again when
 * the label is resized. The rectangle helpers only calculate, so the caller applies their result.
 */
#include "ui/widgets/snack_bar.h"

#include "core/utils/shown_text.h"
#include "ui/theme/launcher_theme.h"

#include <QEvent>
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
    // Markup in a message shows as typed and is not interpreted.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(theme::launcherFont(14, QFont::DemiBold));
    m_label->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
    row->addWidget(m_label, 1);
    // The label is watched, not the bar, because its width also depends on the action button.
    m_label->installEventFilter(this);
    m_action->setObjectName(objectName + QStringLiteral("_action"));
    m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                           " font-weight: 800; padding: 0 14px; }")
                                .arg(QColor(theme::launcherOrange).name()));
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, &SnackBar::actionClicked);
    row->addWidget(m_action);
    hide();
}

void SnackBar::present(const QString &text, bool error, const QString &actionText, bool oneLine)
{
    m_error = error;
    m_line = oneLine ? std::optional<QString>(shown_text::oneLine(text)) : std::nullopt;
    // A wrapped label lays out its whole text: only the launcher's own texts wrap.
    m_label->setWordWrap(!oneLine);
    // With an ignored width the label takes the room it is given, so a long line cannot push the
    // bar wider.
    m_label->setSizePolicy(oneLine ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (m_line)
        cutLine();
    else
        m_label->setText(text);
    m_action->setText(actionText);
    m_action->setVisible(!actionText.isEmpty());
    // Without an action the text keeps the same margin on both sides.
    layout()->setContentsMargins(16, 12, actionText.isEmpty() ? 16 : 0, 12);
    update();
}

QRect SnackBar::bottomPlace(const QRect &area, int bottomInset) const
{
    // An area 1000 wide gives the full 560; one 400 wide gives 368, 16 clear on each side. Below
    // 32 the width is 0, not negative.
    const int width = std::max(0, std::min(maxWidth, area.width() - 32));
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    // QRect::bottom() is the last row inside, hence the + 1: in an area of 800 rows from 0, a bar
    // 44 high with inset 20 starts at 736.
    return {area.left() + (area.width() - width) / 2, area.bottom() + 1 - bottomInset - height, width, height};
}

QRect SnackBar::clearOf(QRect bar, const QList<QRect> &obstacles, int top)
{
    constexpr int gap = 10;
    // Moving above one obstacle can run into another that was already checked, so the list is gone
    // through again. The bar only moves up and so passes each obstacle once at most, which bounds
    // the rounds.
    for (qsizetype round = 0; round <= obstacles.size(); ++round) {
        bool moved = false;
        for (const QRect &obstacle : obstacles)
            if (obstacle.isValid() && bar.intersects(obstacle)) {
                // The - 1 is there because bottom is inclusive: for an obstacle at 500 the bar
                // ends at row 489, leaving rows 490 to 499 free.
                bar.moveBottom(obstacle.top() - gap - 1);
                moved = true;
            }
        if (!moved)
            break;
    }
    // The top limit wins, so with no room left the bar may cover an obstacle.
    if (bar.top() < top)
        bar.moveTop(top);
    return bar;
}

QRect SnackBar::shownRect(const QWidget *widget, const QWidget *in)
{
    if (!widget || !in || !widget->isVisible() || (widget != in && !in->isAncestorOf(widget)))
        return {};
    QRect shown = widget->rect();
    // Each step moves the rectangle into the parent's coordinates and clips it there, `in`
    // included: a widget 100 high at y -30 keeps its lower 70 rows. The ancestor check above
    // ensures the walk reaches `in`.
    for (const QWidget *at = widget; at != in; at = at->parentWidget())
        shown = shown.translated(at->pos()) & at->parentWidget()->rect();
    return shown;
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    // The line is cut again whenever the room beside the action changes.
    if (watched == m_label && event->type() == QEvent::Resize && m_line)
        cutLine();
    return QWidget::eventFilter(watched, event);
}

void SnackBar::cutLine()
{
    m_label->setText(m_label->fontMetrics().elidedText(*m_line, Qt::ElideRight, std::max(0, m_label->width())));
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // fromRgba() keeps the alpha of the theme value, which the QColor constructor would drop.
    painter.setBrush(QColor::fromRgba(m_error ? theme::errorRed : theme::snackBarSurface));
    painter.drawRoundedRect(rect(), 10, 10);
}

} // namespace velmoro
