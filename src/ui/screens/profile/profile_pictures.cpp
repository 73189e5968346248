/*
 * Paints the profile page's cover and avatar from the shared image cache. The widgets keep only a
 * trimmed URL and ask the cache again at each paint, so a picture that arrives later needs nothing
 * more than the repaint registered in the constructors.
 */
#include "ui/screens/profile/profile_pictures.h"

#include "ui/screens/profile/profile_page_parts.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/avatar_painter.h"
#include "ui/widgets/network_image_cache.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmoro {

ProfileImageView::ProfileImageView(NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
{
    // The callback reads m_url when it is called, so a later setSource() needs no new
    // registration.
    profileWhenImageLands(images, this, [this] { return m_url; });
}

void ProfileImageView::setSource(const std::optional<QString> &url)
{
    // A missing URL and a blank one both become the empty string, so switching between them causes
    // no repaint.
    const QString next = url.value_or(QString()).trimmed();
    if (next == m_url)
        return;
    m_url = next;
    update();
}

QImage ProfileImageView::currentImage() const
{
    return profileCachedImage(m_images, m_url, width(), devicePixelRatioF());
}

void ProfileCoverView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage picture = currentImage();
    // The picture is also null while it loads, so the backdrop fills in until it arrives.
    if (picture.isNull())
        picture = artwork::image(artwork::authBackgroundSmall);
    if (!picture.isNull())
        painter.drawPixmap(0, 0, artwork::coverScaled(picture, size()));
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor::fromRgba(theme::profileCoverShadeTop));
    shade.setColorAt(1, QColor::fromRgba(theme::profileCoverShadeBottom));
    painter.fillRect(rect(), shade);
}

ProfileAvatarButton::ProfileAvatarButton(NetworkImageCache *images, QWidget *parent)
    : QAbstractButton(parent)
    , m_images(images)
{
    setObjectName(QStringLiteral("profile_avatar"));
    setCursor(Qt::PointingHandCursor);
    profileWhenImageLands(images, this, [this] { return m_url; });
}

void ProfileAvatarButton::setContent(const std::optional<QString> &url, const QString &name, bool roundedSquare)
{
    m_url = url.value_or(QString()).trimmed();
    m_initial = initialOf(name);
    m_roundedSquare = roundedSquare;
    update();
}

void ProfileAvatarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The larger bottom margin leaves room for the shadow: in a 112 pixel button the shape ends at
    // 109 and the shadow, moved down by 2, at 111.
    const QRectF outer = QRectF(rect()).adjusted(2, 2, -2, -3);
    const auto shape = [&](const QRectF &box) {
        QPainterPath path;
        if (m_roundedSquare)
            path.addRoundedRect(box, 24, 24);
        else
            path.addEllipse(box);
        return path;
    };
    // A soft shadow, the white border, then the picture or the letter.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme::profileAvatarShadow));
    painter.drawPath(shape(outer.translated(0, 2)));
    painter.setBrush(Qt::white);
    painter.drawPath(shape(outer));
    const QRectF inner = outer.adjusted(4, 4, -4, -4);
    QImage picture = profileCachedImage(m_images, m_url, inner.width(), devicePixelRatioF());
    // The logo replaces only a picture that failed to load. While one is loading or no URL is set,
    // the null picture goes on together with the initial.
    if (picture.isNull() && !m_url.isEmpty() && m_images && m_images->failed(m_url))
        picture = artwork::image(artwork::logo);
    // The letter scales with the button: 112 pixels give 43, 96 give 36. The lower bound of 1
    // keeps the font size positive at tiny widths.
    const AvatarLook look{QColor::fromRgba(theme::profileAvatarFill), QColor::fromRgba(profileInk),
                          theme::launcherFont(std::max(1, int(std::lround(0.38 * width()))), QFont::ExtraBold),
                          m_roundedSquare ? 24.0 : -1.0};
    paintAvatar(painter, inner, look, m_initial, picture);
}

} // namespace velmoro
