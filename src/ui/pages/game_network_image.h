#pragma once
// A picture from the network with a drawn fallback: covers its rectangle
// with rounded corners. Only addresses the launcher's address policy allows
// are fetched, replies are capped in size, redirects are vetted, and any
// failure simply keeps the fallback.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmoro {

class GameNetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class Fallback { game, avatarLetter };
    static constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;

    GameNetworkImage(QNetworkAccessManager &network, QWidget *parent = nullptr);
    ~GameNetworkImage() override;

    // Loads `url` unless it is the one already shown or loading; an empty or
    // refused address shows the fallback.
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

    bool hasImage() const { return !m_image.isNull(); }
    const QString &source() const { return m_source; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void finishReply(QNetworkReply *reply);

    QNetworkAccessManager &m_network;
    QPointer<QNetworkReply> m_reply;
    QString m_source;
    QImage m_image;
    int m_radius = 8;
    int m_border = 0;
    Fallback m_fallback = Fallback::game;
    QString m_letter;
    QColor m_tile;
};

} // namespace velmoro
