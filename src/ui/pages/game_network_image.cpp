/*
 * Loads one picture at a time and paints it, or a drawn placeholder, inside a rounded rectangle.
 * setSource() drops any running request, clears the old picture and starts a new one;
 * finishReply() decodes the answer, and paintEvent() uses the picture when there is one. m_reply
 * marks the request that counts, so an answer for an older address is ignored. A failed request
 * leaves m_image null, which keeps the placeholder on screen.
 */
#include "ui/pages/game_network_image.h"

#include "core/net/address_policy.h"

#include <QBuffer>
#include <QImageReader>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>

namespace velmoro {

GameNetworkImage::GameNetworkImage(QNetworkAccessManager &network, QWidget *parent)
    : QWidget(parent)
    , m_network(network)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

GameNetworkImage::~GameNetworkImage()
{
    if (m_reply) {
        // Disconnecting comes first because abort() emits finished() at once, which would
        // otherwise run finishReply() during destruction.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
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
    // The address is stored before the outcome is known, so setting the same one again after a
    // failure does not retry it.
    m_source = url;
    m_image = QImage();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    update();
    const QUrl address(url);
    if (url.isEmpty() || !address.isValid() || !address_policy::isAllowed(address))
        return;
    QNetworkRequest request(address);
    address_policy::prepareRequest(request);
    request.setTransferTimeout(20000);
    QNetworkReply *reply = m_network.get(request);
    m_reply = reply;
    address_policy::vetRedirects(reply, this, [reply](address_policy::RedirectVerdict) { reply->abort(); });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        // Stops the transfer once too much has arrived or as soon as the announced length is too
        // big. An unknown length is -1 and passes.
        if (received > kMaxImageBytes || total > kMaxImageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishReply(reply); });
}

void GameNetworkImage::finishReply(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    if (reply->error() != QNetworkReply::NoError)
        return;
    // Asks for one byte more than the limit: a body of exactly 8 MiB is accepted, and a longer one
    // is noticed without being read whole.
    QByteArray bytes = reply->read(kMaxImageBytes + 1);
    if (bytes.size() > kMaxImageBytes)
        return;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull())
        return;
    m_image = image;
    update();
}

void GameNetworkImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A pen is centred on its path, so the path is inset by half the border: with a 4 pixel
    // border, the line at inset 2 covers pixels 0 to 4.
    const QRectF area = QRectF(rect()).adjusted(m_border / 2.0, m_border / 2.0, -m_border / 2.0, -m_border / 2.0);
    QPainterPath clip;
    clip.addRoundedRect(area, m_radius, m_radius);
    painter.setClipPath(clip);
    if (!m_image.isNull()) {
        // Scales to cover the area: a 200 x 100 picture in a 50 x 50 area becomes 100 x 50, and
        // the clip cuts 25 pixels off the left and the right.
        const QSize scaled = m_image.size().scaled(area.size().toSize(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(area.center().x() - scaled.width() / 2.0, area.center().y() - scaled.height() / 2.0,
                            scaled.width(), scaled.height());
        painter.drawImage(target, m_image);
    } else if (m_fallback == Fallback::avatarLetter) {
        painter.fillRect(area, m_tile.isValid() ? m_tile : QColor(0xFFFFB43A));
        QFont font = painter.font();
        font.setPixelSize(22);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(area, Qt::AlignCenter, m_letter);
    } else {
        // Our own fallback: a warm gradient with a drawn cube.
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, QColor(0xFFFFC95C));
        gradient.setColorAt(1, QColor(0xFFFF8A3D));
        painter.fillRect(area, gradient);
        const qreal side = qMin(area.width(), area.height()) * 0.34;
        const QPointF c = area.center();
        // The three faces meet at the centre point c, and the cube is two sides wide and two sides
        // high.
        QPolygonF top{
            {c.x(), c.y() - side}, {c.x() + side, c.y() - side / 2}, {c.x(), c.y()}, {c.x() - side, c.y() - side / 2}};
        QPolygonF left{
            {c.x() - side, c.y() - side / 2}, {c.x(), c.y()}, {c.x(), c.y() + side}, {c.x() - side, c.y() + side / 2}};
        QPolygonF right{
            {c.x() + side, c.y() - side / 2}, {c.x(), c.y()}, {c.x(), c.y() + side}, {c.x() + side, c.y() + side / 2}};
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawPolygon(top);
        painter.setBrush(QColor(255, 255, 255, 170));
        painter.drawPolygon(left);
        painter.setBrush(QColor(255, 255, 255, 120));
        painter.drawPolygon(right);
    }
    if (m_border > 0) {
        // The clip runs along the middle of the border line, so the line's outer half would be cut
        // away if it stayed on.
        painter.setClipping(false);
        painter.setPen(QPen(Qt::white, m_border));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, m_radius, m_radius);
    }
}

} // namespace velmoro
