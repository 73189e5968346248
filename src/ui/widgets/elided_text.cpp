/*
 * Wraps text to the widget's width and paints it from the top down. Each paint calls
 * visibleLines(), which lays the text out afresh, so no cached lines can go stale after a resize
 * or font change. The height depends on the line limit alone, not on the text.
 */
#include "ui/widgets/elided_text.h"

#include "core/utils/shown_text.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace velmoro {

ElidedText::ElidedText(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_maxLines(maxLines)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedText::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize ElidedText::sizeHint() const
{
    // With a line spacing of 16 and a limit of 2 the height is 32, even for one short line.
    return {200, fontMetrics().lineSpacing() * m_maxLines};
}

QStringList ElidedText::visibleLines() const
{
    // Line breaks in the text count as blanks: a toast has no room for them.
    // A few lines show a few hundred characters at most: only those are laid out.
    QString flat = shown_text::boundedText(m_text, shown_text::kMaxLine * std::max(1, m_maxLines));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QFontMetrics metrics = fontMetrics();
    const int available = std::max(1, width());
    QTextLayout layout(flat, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(available);
        // With a limit of 2, the second line takes all the remaining text, not just its wrapped
        // part, so elidedText() adds the ellipsis only when that rest is too wide.
        if (lines.size() + 1 == m_maxLines) {
            lines.append(metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, available));
            break;
        }
        lines.append(flat.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

void ElidedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    const QFontMetrics metrics = fontMetrics();
    // drawText() takes the baseline, so the first one sits an ascent below the top edge.
    int y = metrics.ascent();
    for (const QString &line : visibleLines()) {
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}

} // namespace velmoro
