#include "ui/screens/game/game_action_button.h"

#include <QPainter>
#include <QPainterPath>

namespace velmoro {

GameActionButton::GameActionButton(QColor colour, QWidget *parent)
    : QPushButton(parent)
    , m_colour(colour)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(44);
    m_spin.setInterval(40);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void GameActionButton::setCompact(bool compact)
{
    m_compact = compact;
    setFixedHeight(compact ? 48 : 44);
    QFont small = font();
    if (compact)
        small.setPixelSize(13);
    setFont(compact ? small : QFont());
    updateGeometry();
}

void GameActionButton::setGlyph(Glyph glyph)
{
    m_glyph = glyph;
    update();
}

void GameActionButton::setSpinning(bool spinning)
{
    setProperty("spinning", spinning);
    if (spinning && !m_spin.isActive())
        m_spin.start();
    else if (!spinning)
        m_spin.stop();
    update();
}

QSize GameActionButton::sizeHint() const
{
    const int padding = m_compact ? 20 : 36;
    return {fontMetrics().horizontalAdvance(text()) + 20 + 8 + padding + 6, m_compact ? 48 : 44};
}

void GameActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_colour;
    if (!isEnabled() && !spinning())
        fill.setAlphaF(0.48);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    QColor ink = Qt::white;
    if (!isEnabled())
        ink.setAlphaF(0.92);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int padding = m_compact ? 10 : 18;
    const int total = qMin(width() - 2 * padding, 20 + 8 + textWidth);
    const QRectF icon((width() - total) / 2.0, (height() - 20) / 2.0, 20, 20);
    if (spinning()) {
        p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(icon.adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    } else {
        drawGlyph(p, icon, ink);
    }
    p.setPen(ink);
    const QRectF label(icon.right() + 8, 0, width() - icon.right() - 8 - padding, height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
}

void GameActionButton::drawGlyph(QPainter &p, const QRectF &r, const QColor &ink) const
{
    p.setPen(QPen(ink, 1.8));
    p.setBrush(Qt::NoBrush);
    switch (m_glyph) {
    case Glyph::play:
        p.setBrush(ink);
        p.drawPolygon(
            QPolygonF{{r.left() + 5, r.top() + 3}, {r.right() - 3, r.center().y()}, {r.left() + 5, r.bottom() - 3}});
        break;
    case Glyph::heart:
    case Glyph::heartFilled: {
        QPainterPath heart;
        const qreal x = r.left(), y = r.top() + 2, w = r.width();
        heart.moveTo(x + w / 2, y + w * 0.85);
        heart.cubicTo(x - w * 0.1, y + w * 0.4, x + w * 0.15, y - w * 0.1, x + w / 2, y + w * 0.22);
        heart.cubicTo(x + w * 0.85, y - w * 0.1, x + w * 1.1, y + w * 0.4, x + w / 2, y + w * 0.85);
        if (m_glyph == Glyph::heartFilled)
            p.setBrush(ink);
        p.drawPath(heart);
        break;
    }
    case Glyph::settings:
        p.drawEllipse(r.adjusted(4, 4, -4, -4));
        p.drawEllipse(r.adjusted(8, 8, -8, -8));
        break;
    case Glyph::edit:
        p.drawLine(QPointF(r.left() + 4, r.bottom() - 4), QPointF(r.right() - 4, r.top() + 4));
        p.drawLine(QPointF(r.left() + 3, r.bottom() - 3), QPointF(r.left() + 8, r.bottom() - 3));
        break;
    }
}

} // namespace velmoro
