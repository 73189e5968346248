#pragma once
// A picture from the shared image cache with a drawn fallback: covers its
// rectangle with rounded corners. The cache vets and bounds every load; until
// the picture lands, and when it fails, the fallback shows.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace velmoro {

class NetworkImageCache;

class GameNetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class Fallback { game, avatarLetter };

    // No cache: the fallback alone.
    GameNetworkImage(NetworkImageCache *images, QWidget *parent = nullptr);

    // Shows the picture at `url` once the cache has it; an empty or refused
    // address shows the fallback.
    void setSource(const QString &url);
    void setRadius(int radius)
    {
        m_radius = radius;
        update();
    }
    void setBorder(int width)
    {
        m_border = width;
        update();
    }
    // What the fallback draws: a game glyph or a letter on a coloured tile.
    void setFallback(Fallback fallback, const QString &letter = {}, QColor tile = {});

    bool hasImage() const { return !picture().isNull(); }
    const QString &source() const { return m_source; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage picture() const;

    QPointer<NetworkImageCache> m_images;
    QString m_source;
    int m_radius = 8;
    int m_border = 0;
    Fallback m_fallback = Fallback::game;
    QString m_letter;
    QColor m_tile;
};

} // namespace velmoro
