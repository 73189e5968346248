#pragma once
// The profile page's pictures: the cover and the avatar from the shared image cache.

#include <QAbstractButton>
#include <QWidget>

#include <optional>

namespace velmoro {

class NetworkImageCache;

// A picture from the shared cache, or a fallback.
class ProfileImageView : public QWidget {
    Q_OBJECT
public:
    ProfileImageView(NetworkImageCache *images, QWidget *parent = nullptr);
    void setSource(const std::optional<QString> &url);
    const QString &source() const { return m_url; }

protected:
    QImage currentImage() const;
    NetworkImageCache *m_images;
    QString m_url;
};

// The cover: the player's header picture, else our own backdrop, under a darkening gradient.
class ProfileCoverView : public ProfileImageView {
    Q_OBJECT
public:
    using ProfileImageView::ProfileImageView;

protected:
    void paintEvent(QPaintEvent *) override;
};

// The avatar: a circle or a rounded square with a white border; the picture,
// else the name's first letter ("?" for an empty name).
class ProfileAvatarButton : public QAbstractButton {
    Q_OBJECT
public:
    ProfileAvatarButton(NetworkImageCache *images, QWidget *parent = nullptr);
    void setContent(const std::optional<QString> &url, const QString &name, bool roundedSquare);
    const QString &initial() const { return m_initial; }
    const QString &source() const { return m_url; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    NetworkImageCache *m_images;
    QString m_url;
    QString m_initial;
    bool m_roundedSquare = false;
};

} // namespace velmoro
