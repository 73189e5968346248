/*
 * Answers picture requests from a memory cache and fills it from the network on a miss. image()
 * returns at once; when the reply ends, the decoded picture goes into the cache or the address is
 * marked as failed, and imageReady tells callers to ask again. Running loads are tracked by
 * address and width, failures by address alone, so one failure stops further loads of that address
 * at every width.
 */
#include "ui/widgets/network_image_cache.h"

#include "core/net/address_policy.h"
#include "core/net/network_manager.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>

namespace velmoro {

// The cache counts in KiB, not bytes, as QCache costs here are an int: 64 MiB becomes 65536.
NetworkImageCache::NetworkImageCache(QObject *parent, qint64 maxBytes)
    : QObject(parent)
    , m_network(new NetworkManager(this))
    , m_images(int(std::min<qint64>(maxBytes / 1024, INT_MAX)))
{}

std::optional<int> NetworkImageCache::decodeWidth(std::optional<double> width, double devicePixelRatio)
{
    if (!width || !std::isfinite(*width))
        return std::nullopt;
    const double pixels = std::ceil(*width * devicePixelRatio);
    // Clamped while still a double, so a huge width cannot overflow the int. A width of 33.3 at
    // ratio 1.5 is 49.95 pixels and gives 50.
    return int(std::clamp(pixels, 1.0, 4096.0));
}

QString NetworkImageCache::keyOf(const QString &url, std::optional<int> width)
{
    return url + QLatin1Char('#') + (width ? QString::number(*width) : QStringLiteral("natural"));
}

QImage NetworkImageCache::image(const QString &url, std::optional<int> decodeWidth)
{
    const QString key = keyOf(url, decodeWidth);
    if (QImage *cached = m_images.object(key))
        return *cached;
    // Asked after the cache, so a picture already in at one width still shows when the address has
    // failed at another.
    if (url.trimmed().isEmpty() || m_failed.contains(url) || m_loading.contains(key))
        return {};
    const QUrl address(url.trimmed());
    if (!address.isValid() || !address_policy::isAllowed(address)) {
        m_failed.insert(url);
        return {};
    }
    m_loading.insert(key);
    QNetworkRequest request(address);
    address_policy::prepareRequest(request);
    request.setTransferTimeout(20000);
    QNetworkReply *reply = m_network->get(request);
    // abort() also makes the reply emit finished, so a refused redirect ends in the handler below
    // as a failed load.
    address_policy::vetRedirects(reply, reply, [reply](address_policy::RedirectVerdict) { reply->abort(); });
    // The total is -1 while the server has not told it, so the bytes received are checked as well.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maxReplyBytes || total > maxReplyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, key, decodeWidth] {
        reply->deleteLater();
        m_loading.remove(key);
        QImage picture;
        if (reply->error() == QNetworkReply::NoError) {
            QByteArray bytes = reply->readAll();
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            // The size is asked before decoding, so a large picture is scaled as it is read:
            // 4000×3000 for a width of 200 becomes 200×150. Smaller pictures are never scaled up.
            const QSize natural = reader.size();
            if (decodeWidth && natural.isValid() && natural.width() > *decodeWidth)
                reader.setScaledSize(
                    QSize(*decodeWidth,
                          std::max(1, int(std::lround(double(natural.height()) * *decodeWidth / natural.width())))));
            picture = reader.read();
        }
        if (picture.isNull()) {
            m_failed.insert(url);
        } else {
            // In KiB like the cache's limit, and at least 1 so tiny pictures count too.
            const int cost = int(std::max<qint64>(1, picture.sizeInBytes() / 1024));
            if (!m_images.insert(key, new QImage(picture), cost))
                m_failed.insert(url); // larger than the whole cache: the fallback instead
        }
        // Sent after a failure too, so the caller can switch to its fallback.
        emit imageReady(url);
    });
    return {};
}

} // namespace velmoro
