/*
 * Draws the gallery's vector glyphs, makes its plain-text labels and implements an icon button
 * that can show a spinner instead of its glyph. The button's setters store state and request a
 * repaint; paintEvent then draws the background first and the spinner or glyph over it. While
 * busy, a timer advances the angle that paintEvent reads. Glyph shapes live in paintGlyph alone,
 * so the button only picks the box and colour.
 */
#include "ui/screens/gallery/gallery_widgets.h"

#include "ui/theme/icon_canvas.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/shell_icons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimerEvent>

namespace velmoro {

namespace gallery_widgets {

// Shapes are given as fractions of the box, so one set of numbers serves each icon size. The
// stroke set at the top applies to the line glyphs; gamepad and refresh go to the shell's icon
// painter, and error replaces pen and brush with its own.
void paintGlyph(QPainter &painter, const QRectF &box, GalleryGlyph glyph, const QColor &colour)
{
    const theme::IconCanvas c(painter, box);
    c.stroke(colour, c.scaledWidth(1.4, 12.0));
    const double s = c.side();
    switch (glyph) {
    case GalleryGlyph::close:
        c.cross(0.24);
        break;
    case GalleryGlyph::chevronLeft:
        painter.drawLine(c.at(0.62, 0.2), c.at(0.34, 0.5));
        painter.drawLine(c.at(0.34, 0.5), c.at(0.62, 0.8));
        break;
    case GalleryGlyph::chevronRight:
        painter.drawLine(c.at(0.38, 0.2), c.at(0.66, 0.5));
        painter.drawLine(c.at(0.66, 0.5), c.at(0.38, 0.8));
        break;
    case GalleryGlyph::chevronDown:
        painter.drawLine(c.at(0.2, 0.38), c.at(0.5, 0.66));
        painter.drawLine(c.at(0.5, 0.66), c.at(0.8, 0.38));
        break;
    case GalleryGlyph::expand:
        // Each tuple is a corner and the direction of its two arms, which point inwards: corner
        // (0.8, 0.2) with -1, 1 draws to (0.58, 0.2) and to (0.8, 0.42).
        for (const auto &[x, y, dx, dy] : {std::tuple{0.2, 0.2, 1, 1}, std::tuple{0.8, 0.2, -1, 1},
                                           std::tuple{0.2, 0.8, 1, -1}, std::tuple{0.8, 0.8, -1, -1}}) {
            painter.drawLine(c.at(x, y), c.at(x + dx * 0.22, y));
            painter.drawLine(c.at(x, y), c.at(x, y + dy * 0.22));
        }
        break;
    case GalleryGlyph::collections:
        // The rounded frame is the front picture; the two lines left of and below it hint at a
        // second one behind, and the zigzag inside is its scenery.
        painter.drawRoundedRect(QRectF(c.at(0.3, 0.14), c.at(0.88, 0.7)), s * 0.06, s * 0.06);
        painter.drawLine(c.at(0.12, 0.3), c.at(0.12, 0.88));
        painter.drawLine(c.at(0.12, 0.88), c.at(0.7, 0.88));
        painter.drawLine(c.at(0.4, 0.6), c.at(0.54, 0.44));
        painter.drawLine(c.at(0.54, 0.44), c.at(0.64, 0.54));
        painter.drawLine(c.at(0.64, 0.54), c.at(0.78, 0.38));
        break;
    case GalleryGlyph::gamepad:
        shell_chrome::paintIcon(painter, box, ShellIcon::gamepad, colour);
        break;
    case GalleryGlyph::refresh:
        shell_chrome::paintIcon(painter, box, ShellIcon::refresh, colour);
        break;
    case GalleryGlyph::error:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(c.at(0.1, 0.1), c.at(0.9, 0.9)));
        // The mark is a ninth of the side but at least 1.6 wide: side 18 gives 2.0, side 9 stays
        // at 1.6. The round cap also turns the single point below into a round dot.
        painter.setPen(QPen(Qt::white, std::max(1.6, s / 9.0), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c.at(0.5, 0.28), c.at(0.5, 0.56));
        painter.drawPoint(c.at(0.5, 0.72));
        break;
    }
}

QLabel *label(const QString &text, int pixelSize, int weight, const QColor &colour, QWidget *parent)
{
    auto *item = new QLabel(text, parent);
    // Without this QLabel would guess the format, and text that looks like HTML would be rendered
    // as markup.
    item->setTextFormat(Qt::PlainText);
    item->setFont(theme::launcherFont(pixelSize, QFont::Weight(weight)));
    QPalette palette = item->palette();
    palette.setColor(QPalette::WindowText, colour);
    item->setPalette(palette);
    item->setAttribute(Qt::WA_TranslucentBackground);
    return item;
}

} // namespace gallery_widgets

GalleryIconButton::GalleryIconButton(GalleryGlyph glyph, int iconSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_iconSize(iconSize)
{
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click leaves the focus where it was (the viewer keeps its arrow keys).
    setFocusPolicy(Qt::TabFocus);
}

void GalleryIconButton::keyPressEvent(QKeyEvent *event)
{
    // The arrows belong to the viewer around the button (previous, next), not to the focus chain.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // An ignored key event travels on to the parent widget; the base class would use arrows to
        // move focus between buttons.
        event->ignore();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void GalleryIconButton::setColours(const QColor &colour, const QColor &disabledColour)
{
    m_colour = colour;
    m_disabled = disabledColour;
    update();
}

void GalleryIconButton::setBoxed(bool boxed)
{
    m_boxed = boxed;
    update();
}

// Changes only the drawing and its timer; the button stays enabled or disabled as it was.
// Repeating the current value returns early and leaves the running timer alone.
void GalleryIconButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    theme::setSpinTimer(*this, m_spinTimer, busy, 40);
    update();
}

QSize GalleryIconButton::sizeHint() const
{
    // Leaves 8 pixels around the icon on each side: an icon of 20 asks for 36 by 36.
    return {m_iconSize + 16, m_iconSize + 16};
}

void GalleryIconButton::timerEvent(QTimerEvent *event)
{
    // QAbstractButton runs timers of its own, for auto-repeat for instance, so foreign ids must
    // reach it.
    if (event->timerId() != m_spinTimer)
        return QAbstractButton::timerEvent(event);
    // 15 ticks of 24 degrees make a full turn, and the modulo keeps the angle below 360.
    m_angle = (m_angle + 24) % 360;
    update();
}

void GalleryIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_boxed) {
        p.setPen(QPen(QColor(theme::galleryBorder), 1));
        p.setBrush(underMouse() && isEnabled() ? QColor(theme::galleryButtonHover) : QColor(Qt::white));
        // The half-pixel inset centres the 1-pixel border on whole pixels, so it stays sharp and
        // is not cut off at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    } else if (underMouse() && isEnabled()) {
        p.setPen(Qt::NoPen);
        // fromRgba keeps the alpha of the value, which the plain QColor constructor would drop.
        p.setBrush(QColor::fromRgba(theme::galleryButtonHoverOnDark));
        p.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
    }
    // Comes after the background, so box and hover remain visible under the spinner, and returns
    // so that the glyph is not drawn as well.
    if (m_busy) {
        const QRectF spin(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
        // The inset of 1.2 is half the 2.4 stroke, which keeps the arc inside its 20-pixel square.
        theme::paintSpinnerArc(p, spin.adjusted(1.2, 1.2, -1.2, -1.2), m_angle, m_colour, 2.4);
        return;
    }
    const QRectF icon((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
    gallery_widgets::paintGlyph(p, icon, m_glyph, isEnabled() ? m_colour : m_disabled);
}

} // namespace velmoro
