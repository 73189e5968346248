/*
 * Paints one clickable list row by hand, on top of QAbstractButton's click, text and enabled
 * handling. The constructor fixes the height, and painting centres the tile and chevron vertically
 * from it. Every horizontal position is measured from the tile or the right edge, so only the
 * title stretches.
 */
#include "ui/screens/profile/profile_settings_row.h"

#include "ui/theme/launcher_theme.h"
#include "ui/theme/shell_icons.h"

#include <QPainter>

namespace velmoro {

ProfileSettingsRow::ProfileSettingsRow(ProfileGlyph glyph, QRgb tile, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_tile(tile)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(50);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProfileSettingsRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    if (underMouse() && isEnabled())
        painter.fillRect(rect(), QColor::fromRgba(theme::profileRowHover));
    const QRectF tile(14, (height() - 30) / 2.0, 30, 30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_tile));
    painter.drawRoundedRect(tile, 7, 7);
    paintProfileGlyph(painter, tile.adjusted(5, 5, -5, -5), m_glyph, Qt::white);
    // The tile ends at x = 44, so text starts at 58 and stops 40 pixels before the right edge, 10
    // short of the chevron.
    const QRectF textBox(tile.right() + 14, 0, width() - tile.right() - 14 - 40, height());
    // Replaces the NoPen set for the tile, which would leave the title undrawn.
    painter.setPen(QColor::fromRgba(profileInk));
    painter.setFont(theme::launcherFont(15, QFont::Bold));
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(painter.font()).elidedText(text(), Qt::ElideRight, int(textBox.width())));
    // The chevron, a little faded.
    painter.save();
    // Multiplied, not set, so a disabled row's chevron stays dimmed: 0.45 * 0.65 is about 0.29.
    painter.setOpacity(painter.opacity() * 0.65);
    shell_chrome::paintIcon(painter, QRectF(width() - 30, (height() - 13) / 2.0, 13, 13), ShellIcon::chevron,
                            QColor::fromRgba(profileInk));
    painter.restore();
    if (!m_last)
        painter.fillRect(QRectF(textBox.left(), height() - 1, width() - textBox.left(), 1),
                         QColor(theme::profileDivider));
}

} // namespace velmoro
