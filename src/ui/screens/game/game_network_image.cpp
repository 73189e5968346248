#include "ui/screens/game/game_network_image.h"

#include "ui/theme/launcher_theme.h"
#include "ui/widgets/avatar_painter.h"
#include "ui/widgets/network_image_cache.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmoro {

GameNetworkImage::GameNetworkImage(NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (images)
        connect(images, &NetworkImageCache::imageReady, this, [this](const QString &url) {
            if (url == m_source)
                update();
        });
}

void GameNetworkImage::setFallback(Fallback fallback, const QString &letter, QColor tile)
{
    m_fallback = fallback;
    m_letter = letter;
    m_tile = tile;
    update();
}

void GameNetworkImage::setSource(const QString &url)
{
    if (url == m_source)
        return;
    m_source = url;
    update();
}

QImage GameNetworkImage::picture() const
{
    if (!m_images || m_source.trimmed().isEmpty())
        return {};
    return m_images->image(m_source, NetworkImageCache::decodeWidth(width(), devicePixelRatioF()));
}

void GameNetworkImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = QRectF(rect()).adjusted(m_border / 2.0, m_border / 2.0, -m_border / 2.0, -m_border / 2.0);
    const QImage image = picture();
    if (m_fallback == Fallback::avatarLetter) {
        QFont font = painter.font();
        font.setPixelSize(22);
        font.setBold(true);
        paintAvatar(painter, area,
                    {m_tile.isValid() ? m_tile : QColor(theme::gameAvatarFallback), Qt::white, font, double(m_radius)},
                    m_letter, image);
    } else if (!image.isNull()) {
        paintCover(painter, area, m_radius, image);
    } else {
        QPainterPath clip;
        clip.addRoundedRect(area, m_radius, m_radius);
        painter.setClipPath(clip);
        // Our own fallback: a warm gradient with a drawn cube.
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, QColor(theme::gameCoverFallbackStart));
        gradient.setColorAt(1, QColor(theme::gameCoverFallbackEnd));
        painter.fillRect(area, gradient);
        const qreal side = qMin(area.width(), area.height()) * 0.34;
        const QPointF c = area.center();
        QPolygonF top{
            {c.x(), c.y() - side}, {c.x() + side, c.y() - side / 2}, {c.x(), c.y()}, {c.x() - side, c.y() - side / 2}};
        QPolygonF left{
            {c.x() - side, c.y() - side / 2}, {c.x(), c.y()}, {c.x(), c.y() + side}, {c.x() - side, c.y() + side / 2}};
        QPolygonF right{
            {c.x() + side, c.y() - side / 2}, {c.x(), c.y()}, {c.x(), c.y() + side}, {c.x() + side, c.y() + side / 2}};
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(theme::gameCoverCubeTop));
        painter.drawPolygon(top);
        painter.setBrush(QColor::fromRgba(theme::gameCoverCubeLeft));
        painter.drawPolygon(left);
        painter.setBrush(QColor::fromRgba(theme::gameCoverCubeRight));
        painter.drawPolygon(right);
    }
    if (m_border > 0) {
        painter.setClipping(false);
        painter.setPen(QPen(Qt::white, m_border));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, m_radius, m_radius);
    }
}

} // namespace velmoro
