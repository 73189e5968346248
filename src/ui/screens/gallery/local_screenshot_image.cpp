/*
 * Decodes screenshot files on worker threads, keeps the pictures in one cache per process and
 * paints them in a widget with optional pan and zoom. setShot() leads to fetch(), which asks the
 * store: a hit is drawn at once, while a miss yields a null image and starts a decode. When that
 * ends, the store's finished signal makes the widgets showing that entry fetch again. The cache
 * and its sets are used on the UI thread alone; the worker just runs decode().
 */
#include "ui/screens/gallery/local_screenshot_image.h"

#include "ui/screens/gallery/screenshot_gallery_rules.h"

#include <QCache>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace velmoro {

namespace {

constexpr qint64 kLocalShotMaxPixels = 33177600;
// The cost unit is one kilobyte, as image() passes it. A 1920 x 1080 picture at 4 bytes a pixel
// costs 8100 of the 98304, so about twelve fit.
constexpr int kLocalShotCacheKilobytes = 96 * 1024;

// One per process, owned by the application: decodes and keeps the pictures.
class LocalScreenshotStore : public QObject {
    Q_OBJECT
public:
    static LocalScreenshotStore &instance()
    {
        static QPointer<LocalScreenshotStore> store;
        if (!store)
            store = new LocalScreenshotStore(QCoreApplication::instance());
        return *store;
    }

    // The width is part of the key, so one file asked for at 480 and at full size gives two
    // entries, ending in #480 and #full.
    static QString entryKey(const QString &imageKey, std::optional<int> width)
    {
        return imageKey + QLatin1Char('#') + (width ? QString::number(*width) : QStringLiteral("full"));
    }

    // The picture when it is in; otherwise null and a decode starts (once per entry).
    QImage image(const QString &path, const QString &key, std::optional<int> width)
    {
        if (QImage *cached = m_images.object(key))
            return *cached;
        if (m_failed.contains(key) || m_loading.contains(key))
            return {};
        m_loading.insert(key);
        auto *watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
            watcher->deleteLater();
            m_loading.remove(key);
            const QImage picture = watcher->result();
            // Pictures under one kilobyte still cost 1. The cache refuses and deletes a picture
            // that costs more than its whole limit, and that counts as failed like an unreadable
            // file; otherwise the widget would ask for it again after each decode.
            if (picture.isNull()
                || !m_images.insert(key, new QImage(picture), int(std::max<qint64>(1, picture.sizeInBytes() / 1024))))
                m_failed.insert(key);
            // Sent after the sets are up to date, because listeners call image() and failed() from
            // inside this signal.
            emit finished(key);
        });
        // Set after the connection is made, so that a quick decode cannot finish unheard.
        watcher->setFuture(QtConcurrent::run([path, width] { return local_screenshot_image::decode(path, width); }));
        return {};
    }
    bool failed(const QString &key) const { return m_failed.contains(key); }

signals:
    void finished(const QString &key);

private:
    using QObject::QObject;
    QCache<QString, QImage> m_images{kLocalShotCacheKilobytes};
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};

} // namespace

namespace local_screenshot_image {

QImage decode(const QString &path, std::optional<int> width)
{
    QImageReader reader(path);
    // The size is asked for before the pixels are decoded, so an oversized picture is refused
    // early; a missing or unreadable file has no valid size. The product is taken in 64 bits
    // because two ints could overflow.
    const QSize natural = reader.size();
    if (!natural.isValid() || qint64(natural.width()) * natural.height() > kLocalShotMaxPixels)
        return {};
    // This only shrinks: a 1920 x 1080 file asked for at 480 becomes 480 x 270. A very flat one,
    // such as 5000 x 2 at 100, would round to height 0, so 1 is the least.
    if (width && *width > 0 && natural.width() > *width)
        reader.setScaledSize(
            QSize(*width, std::max(1, int(std::lround(double(natural.height()) * *width / natural.width())))));
    return reader.read();
}

void paintBrokenIcon(QPainter &painter, const QRectF &box, int size, const QColor &colour)
{
    const QRectF r(box.center().x() - size / 2.0, box.center().y() - size / 2.0, size, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, std::max(1.5, size / 16.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal m = size * 0.12;
    const QRectF frame = r.adjusted(m, m, -m, -m);
    // A picture frame torn along a zig-zag, with a hill inside.
    QPainterPath left;
    left.moveTo(frame.center().x() - size * 0.02, frame.top());
    left.lineTo(frame.topLeft());
    left.lineTo(frame.bottomLeft());
    left.lineTo(frame.center().x() - size * 0.08, frame.bottom());
    left.lineTo(frame.center().x() + size * 0.04, frame.center().y() + size * 0.1);
    left.lineTo(frame.center().x() - size * 0.06, frame.center().y() - size * 0.08);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(frame.center().x() + size * 0.08, frame.top());
    right.lineTo(frame.topRight());
    right.lineTo(frame.bottomRight());
    right.lineTo(frame.center().x() + size * 0.02, frame.bottom());
    right.lineTo(frame.center().x() + size * 0.14, frame.center().y() + size * 0.1);
    right.lineTo(frame.center().x() + size * 0.04, frame.center().y() - size * 0.08);
    right.closeSubpath();
    painter.drawPath(left);
    painter.drawPath(right);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(frame.left() + frame.width() * 0.25, frame.top() + frame.height() * 0.3), size * 0.05,
                        size * 0.05);
    painter.restore();
}

} // namespace local_screenshot_image

LocalScreenshotImage::LocalScreenshotImage(QWidget *parent)
    : QWidget(parent)
{
    // The signal reaches each image widget, so the widget compares the entry with its current one;
    // a result for a shot it has since left is ignored.
    connect(&LocalScreenshotStore::instance(), &LocalScreenshotStore::finished, this, [this](const QString &key) {
        if (key == LocalScreenshotStore::entryKey(m_key, m_decodeWidth))
            fetch();
    });
}

void LocalScreenshotImage::setShot(const QString &path, const QString &imageKey, std::optional<int> decodeWidth)
{
    if (path == m_path && imageKey == m_key && decodeWidth == m_decodeWidth && (loaded() || m_broken))
        return;
    m_path = path;
    m_key = imageKey;
    m_decodeWidth = decodeWidth;
    // The old picture goes at once, so a slow decode shows the placeholder and not the previous
    // shot. Zoom and pan stay; resetView() clears those.
    m_image = QImage();
    m_broken = false;
    fetch();
}

void LocalScreenshotImage::fetch()
{
    if (m_path.isEmpty()) {
        m_broken = true;
        update();
        return;
    }
    LocalScreenshotStore &store = LocalScreenshotStore::instance();
    const QString key = LocalScreenshotStore::entryKey(m_key, m_decodeWidth);
    m_image = store.image(m_path, key, m_decodeWidth);
    // A null picture can mean still loading or failed; only the second draws the broken icon, the
    // first leaves the plain background.
    m_broken = m_image.isNull() && store.failed(key);
    update();
}

void LocalScreenshotImage::setZoom(double zoom)
{
    m_zoom = gallery_rules::clampZoom(zoom);
    update();
}

void LocalScreenshotImage::resetView()
{
    m_zoom = 1.0;
    m_pan = {};
    update();
}

void LocalScreenshotImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        p.setClipPath(clip);
    }
    if (m_background.alpha() > 0)
        p.fillRect(box, m_background);
    if (m_image.isNull()) {
        if (m_broken)
            local_screenshot_image::paintBrokenIcon(p, box, m_brokenSize, QColor(theme::galleryBrokenImageIcon));
        return;
    }
    const QSizeF picture = m_image.size();
    // Cover fills the box and cuts the excess, contain leaves bars. For a 1920 x 1080 picture in
    // 240 x 150 the ratios are 0.125 and 0.139: cover draws about 267 x 150, contain 240 x 135.
    const double fitScale = m_fit == Fit::cover
                                ? std::max(box.width() / picture.width(), box.height() / picture.height())
                                : std::min(box.width() / picture.width(), box.height() / picture.height());
    const double scale = fitScale * (m_interactive ? m_zoom : 1.0);
    const QSizeF drawn = picture * scale;
    const QPointF origin(box.center().x() - drawn.width() / 2 + m_pan.x(),
                         box.center().y() - drawn.height() / 2 + m_pan.y());
    p.drawImage(QRectF(origin, drawn), m_image);
}

void LocalScreenshotImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragged = false;
    m_pressAt = event->position();
    m_panAtPress = m_pan;
}

void LocalScreenshotImage::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF moved = event->position() - m_pressAt;
    // Small drift still counts as a click: a move of (2, 2) adds up to 4 and passes, (3, 2) is a
    // drag. The flag then holds until the next press, even if the pointer comes back.
    if (moved.manhattanLength() > 4)
        m_dragged = true;
    if (m_interactive) {
        m_pan = m_panAtPress + moved;
        update();
    }
}

void LocalScreenshotImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (!m_dragged && rect().contains(event->position().toPoint()))
        emit clicked();
}

void LocalScreenshotImage::wheelEvent(QWheelEvent *event)
{
    if (!m_interactive) {
        QWidget::wheelEvent(event);
        return;
    }
    const int steps = event->angleDelta().y();
    if (steps == 0) {
        event->ignore();
        return;
    }
    // Zoom about the pointer: the point under it stays put.
    const double before = m_zoom;
    // One usual wheel notch of 120 multiplies the zoom by 1.0015^120, about 1.2, before the clamp.
    const double after = gallery_rules::clampZoom(m_zoom * std::pow(1.0015, steps));
    const QPointF centre = QRectF(rect()).center() + m_pan;
    const QPointF pointer = event->position();
    // With the pointer 100 pixels right of the picture's centre and the zoom going from 1 to 2,
    // the pan shifts by 100 * (1 - 2) = -100. That picture point, now 200 from the centre, lands
    // back under the pointer. When the clamp leaves the zoom as it was, the ratio is 1 and the pan
    // stays.
    m_pan += (pointer - centre) * (1.0 - after / before);
    m_zoom = after;
    update();
    event->accept();
}

} // namespace velmoro

#include "local_screenshot_image.moc"
