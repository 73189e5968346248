/*
 * Paints a person's round avatar from a name and, when the shared cache has it, a decoded picture.
 * Each paint asks the cache again, so nothing is stored here but the name and the address; the
 * cache's ready signal then only has to trigger a repaint.
 */
#include "ui/screens/messenger/messenger_avatar.h"

#include "ui/screens/messenger/messenger_view_rules.h"
#include "ui/widgets/network_image_cache.h"

#include <QPainter>

namespace velmoro {

namespace messenger_view {

QImage avatarPicture(NetworkImageCache *images, const std::optional<QString> &url, int size, double devicePixelRatio)
{
    if (!images || !url || url->trimmed().isEmpty())
        return {};
    return images->image(*url, NetworkImageCache::decodeWidth(size, devicePixelRatio));
}

void repaintOnImage(NetworkImageCache *images, QWidget *target, std::function<bool(const QString &url)> concerns)
{
    if (!images || !target)
        return;
    // The target is the connection's context, so the connection ends with it and the captured
    // pointer is not used afterwards.
    QObject::connect(images, &NetworkImageCache::imageReady, target,
                     [target, concerns = std::move(concerns)](const QString &url) {
                         if (concerns(url))
                             target->update();
                     });
}

} // namespace messenger_view

MessengerAvatarView::MessengerAvatarView(int size, NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_images(images)
{
    setFixedSize(size, size);
    // Compares with the address held when the signal arrives, so setPerson can change it without
    // connecting again.
    messenger_view::repaintOnImage(images, this, [this](const QString &url) { return m_url == url; });
}

void MessengerAvatarView::setPerson(const QString &name, const std::optional<QString> &url)
{
    // Panel refreshes pass the same person repeatedly; an unchanged one costs no repaint.
    if (name == m_name && url == m_url)
        return;
    m_name = name;
    m_url = url;
    update();
}

QImage MessengerAvatarView::picture() const
{
    return messenger_view::avatarPicture(m_images.data(), m_url, m_size, devicePixelRatioF());
}

void MessengerAvatarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    messenger_view::paintAvatar(painter, QRectF(0, 0, m_size, m_size), m_name, picture());
}

} // namespace velmoro
