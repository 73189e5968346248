#pragma once
// The messenger's round avatar: a letter on light grey, covered by the network
// picture once the shared image cache has it. The letter stays while the
// picture loads, when it fails, and when there is no cache or no address.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QRectF;

namespace velmoro {

class NetworkImageCache;

namespace messenger_view {

// The picture at `url` decoded for a `size`-px circle, or a null image (no
// cache, no address, refused, failed or not there yet; a load then starts).
QImage avatarPicture(NetworkImageCache *images, const std::optional<QString> &url, int size, double devicePixelRatio);

// Repaints `target` when the picture at `url` lands; nothing for no cache.
void repaintOnImage(NetworkImageCache *images, QWidget *target, std::function<bool(const QString &url)> concerns);

} // namespace messenger_view

class MessengerAvatarView final : public QWidget {
public:
    MessengerAvatarView(int size, NetworkImageCache *images, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

    void setPerson(const QString &name, const std::optional<QString> &url);
    const QString &name() const { return m_name; }
    const std::optional<QString> &url() const { return m_url; }
    // What a paint would show over the letter now (null: the letter alone).
    QImage picture() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    QPointer<NetworkImageCache> m_images;
    QString m_name;
    std::optional<QString> m_url;
};

} // namespace velmoro
