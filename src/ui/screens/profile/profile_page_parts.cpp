/*
 * Supplies the drawing and styling shared by the parts of the profile page: glyphs, card
 * backgrounds, labels, buttons and dividers, plus access to cached images. Nothing here keeps
 * state; the painting functions draw with what they are given, and the factories return widgets
 * owned by the parent passed in. The image helpers work as a pair around one URL: one asks the
 * cache for the picture, the other repaints the view when that picture is reported ready.
 */
#include "ui/screens/profile/profile_page_parts.h"

#include "ui/theme/launcher_theme.h"
#include "ui/theme/shell_icons.h"
#include "ui/widgets/network_image_cache.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace velmoro {

// Glyphs the shell already has are handed to its icon painter and return at once; the others are
// drawn below as outlines in the same box. A glyph named in neither switch draws nothing.
void paintProfileGlyph(QPainter &painter, const QRectF &box, ProfileGlyph glyph, const QColor &colour)
{
    const auto shell = [&](ShellIcon icon) { shell_chrome::paintIcon(painter, box, icon, colour); };
    switch (glyph) {
    case ProfileGlyph::settings:
        return shell(ShellIcon::settings);
    case ProfileGlyph::person:
        return shell(ShellIcon::person);
    case ProfileGlyph::users:
        return shell(ShellIcon::users);
    case ProfileGlyph::logOut:
        return shell(ShellIcon::logOut);
    case ProfileGlyph::gamepad:
        return shell(ShellIcon::gamepad);
    case ProfileGlyph::download:
        return shell(ShellIcon::download);
    case ProfileGlyph::restart:
        return shell(ShellIcon::refresh);
    default:
        break;
    }
    // The glyph is drawn in the largest centred square. A 24 by 20 box gives a side of 20 starting
    // 2 pixels in from the left, so the shape is not stretched.
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // Maps fractions of the square to painter coordinates: (0, 0) is its top left corner, (0.5,
    // 0.5) its centre. The drawing scales with the box because all points go through here.
    const auto at = [&](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    // Pen, brush and render hint are changed below; save and restore hand the caller's painter
    // back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The line grows with the glyph but stays at least 1.5 wide: side 24 gives 2, side 18 gives
    // exactly 1.5, and smaller ones stay there.
    painter.setPen(QPen(colour, std::max(1.5, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ProfileGlyph::camera:
        painter.drawRoundedRect(QRectF(at(0.1, 0.3), at(0.9, 0.82)), s * 0.08, s * 0.08);
        painter.drawLine(at(0.34, 0.3), at(0.4, 0.18));
        painter.drawLine(at(0.4, 0.18), at(0.6, 0.18));
        painter.drawLine(at(0.6, 0.18), at(0.66, 0.3));
        painter.drawEllipse(QRectF(at(0.36, 0.4), at(0.64, 0.68)));
        break;
    case ProfileGlyph::globe:
        painter.drawEllipse(QRectF(at(0.12, 0.12), at(0.88, 0.88)));
        painter.drawEllipse(QRectF(at(0.34, 0.12), at(0.66, 0.88)));
        painter.drawLine(at(0.12, 0.5), at(0.88, 0.5));
        break;
    case ProfileGlyph::idCard:
        painter.drawRoundedRect(QRectF(at(0.08, 0.2), at(0.92, 0.8)), s * 0.08, s * 0.08);
        painter.drawEllipse(QRectF(at(0.2, 0.34), at(0.42, 0.56)));
        painter.drawLine(at(0.52, 0.4), at(0.8, 0.4));
        painter.drawLine(at(0.52, 0.58), at(0.74, 0.58));
        break;
    case ProfileGlyph::clock:
        painter.drawEllipse(QRectF(at(0.12, 0.12), at(0.88, 0.88)));
        painter.drawLine(at(0.5, 0.28), at(0.5, 0.5));
        painter.drawLine(at(0.5, 0.5), at(0.66, 0.6));
        break;
    default:
        break;
    }
    painter.restore();
}

QPixmap profileGlyphPixmap(ProfileGlyph glyph, QRgb colour, int side)
{
    // Twice the pixels with a ratio of 2: for side 20 the pixmap holds 40 by 40 pixels while the
    // painter still works in 20 by 20 units. The ratio has to be set before the painter is opened.
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap's contents are undefined, so it has to be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintProfileGlyph(painter, QRectF(0, 0, side, side), glyph, QColor::fromRgba(colour));
    return pixmap;
}

QImage profileCachedImage(NetworkImageCache *images, const QString &url, double width, double ratio)
{
    // Without a cache or with a blank address the result is a null image. Trimming serves this
    // test only; the address goes to the cache as given.
    if (!images || url.trimmed().isEmpty())
        return {};
    return images->image(url, NetworkImageCache::decodeWidth(width, ratio));
}

// The view is the connection's context, so the connection ends when it is destroyed. Each call
// adds another connection, so once per view is enough.
void profileWhenImageLands(NetworkImageCache *images, QWidget *view, std::function<QString()> currentUrl)
{
    if (!images)
        return;
    QObject::connect(images, &NetworkImageCache::imageReady, view, [view, currentUrl](const QString &url) {
        // The address is asked for when the image arrives, so a view that has moved on to another
        // picture ignores a late one. The comparison is exact, so `currentUrl` must return the
        // text the image was requested with.
        if (url == currentUrl())
            view->update();
    });
}

// Opens its own painter on the widget, so call it from paintEvent() with no other painter active
// there. A `border` of 0 means no outline, and a radius of 0 or less gives square corners.
void paintProfileCard(QWidget *widget, int radius, QRgb fill, QRgb border)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(border ? QPen(QColor::fromRgba(border), 1) : Qt::NoPen);
    painter.setBrush(QColor::fromRgba(fill));
    const QRectF box = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (radius > 0)
        painter.drawRoundedRect(box, radius, radius);
    else
        painter.drawRect(box);
}

QLabel *profileLabel(QWidget *parent, int pixelSize, QFont::Weight weight, QRgb colour, const char *key)
{
    auto *label = new QLabel(parent);
    if (key)
        label->setObjectName(QLatin1String(key));
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::launcherFont(pixelSize, weight));
    // name() writes the colour without alpha, so a translucent `colour` comes out opaque.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name()));
    return label;
}

// The text is cut for the given width once, so call this again with the full text when the width
// or font changes. A negative width counts as 0.
void setProfileElided(QLabel *label, const QString &text, int width)
{
    label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, std::max(0, width)));
    // The full text becomes the tooltip only when it was shortened; otherwise an old tooltip is
    // cleared.
    label->setToolTip(label->text() == text ? QString() : text);
}

// Replaces the whole style sheet, so it can be called again to recolour a button. The disabled
// colours are the same whatever pair is passed.
void styleProfileButton(QPushButton *button, QRgb background, QRgb foreground)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                         " padding: 0 18px; }"
                                         "QPushButton:disabled { background: %3; color: %4; }")
                              .arg(QColor::fromRgba(background).name(), QColor::fromRgba(foreground).name(),
                                   QColor(theme::profileButtonDisabledFill).name(),
                                   QColor(theme::profileButtonDisabledText).name()));
}

// The button comes without text, which the caller sets; the height is fixed at 40 and the width
// follows the text and the padding.
QPushButton *profileButton(QWidget *parent, const char *key, QRgb background, QRgb foreground)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(key));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(40);
    button->setFont(theme::launcherFont(15, QFont::Bold));
    styleProfileButton(button, background, foreground);
    return button;
}

QWidget *profileDivider(QWidget *parent, bool vertical)
{
    auto *line = new QWidget(parent);
    // Asks Qt to draw the style sheet's background on this bare widget, which has no painting of
    // its own.
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(QColor(theme::profileDivider).name()));
    // A vertical line is fixed at 1 by 42; a horizontal one fixes only its height and takes its
    // width from the layout.
    if (vertical)
        line->setFixedSize(1, 42);
    else
        line->setFixedHeight(1);
    return line;
}

} // namespace velmoro
