#include "ui/theme/launcher_artwork.h"

#include "core/utils/whole_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace velmoro::artwork {

namespace {

// A blocky ridge line across the picture: steps of `block` pixels following a
// few summed waves, so every run of the same seed gives the same hills.
QPainterPath artworkRidge(const QSizeF &size, qreal baseline, qreal amplitude, qreal block, quint32 seed)
{
    QRandomGenerator random(seed);
    const qreal phase1 = random.bounded(6.28);
    const qreal phase2 = random.bounded(6.28);
    QPainterPath path;
    path.moveTo(0, size.height());
    for (qreal x = 0; x <= size.width() + block; x += block) {
        const qreal u = x / size.width();
        const qreal wave =
            std::sin(u * 5.1 + phase1) * 0.6 + std::sin(u * 11.7 + phase2) * 0.3 + std::sin(u * 23.0) * 0.1;
        const qreal y = std::round((baseline - wave * amplitude) / block) * block;
        path.lineTo(x, y);
        path.lineTo(x + block, y);
    }
    path.lineTo(size.width(), size.height());
    path.closeSubpath();
    return path;
}

// A soft round light: `colour` at the centre fading out at `radius`.
void artworkGlow(QPainter &painter, const QRectF &area, QPointF centre, qreal radius, QColor colour)
{
    QRadialGradient light(centre, radius);
    light.setColorAt(0.0, colour);
    colour.setAlpha(0);
    light.setColorAt(1.0, colour);
    painter.fillRect(area, light);
}

void paintArtworkSky(QPainter &painter, const QRectF &area, bool portrait)
{
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0.0, QColor(0xFF120B2E));
    sky.setColorAt(0.55, QColor(0xFF2A1656));
    sky.setColorAt(1.0, QColor(0xFF3B1E6E));
    painter.fillRect(area, sky);
    const qreal w = area.width();
    const qreal h = area.height();
    artworkGlow(painter, area, QPointF(w * (portrait ? 0.7 : 0.78), h * 0.22), std::max(w, h) * 0.45,
                QColor(0x803E5BFF));
    artworkGlow(painter, area, QPointF(w * 0.18, h * 0.62), std::max(w, h) * 0.4, QColor(0x707A24F2));
    artworkGlow(painter, area, QPointF(w * 0.5, h * 1.05), std::max(w, h) * 0.5, QColor(0x60FF5CA8));
}

void paintArtworkStars(QPainter &painter, const QRectF &area)
{
    const qreal w = area.width();
    const qreal h = area.height();
    QRandomGenerator stars(20261215);
    painter.setPen(Qt::NoPen);
    const int count = int(w * h / 9000);
    for (int i = 0; i < count; ++i) {
        const QPointF spot(stars.bounded(w), stars.bounded(h * 0.7));
        const qreal r = 0.6 + stars.bounded(1.6);
        painter.setBrush(QColor(255, 255, 255, 60 + stars.bounded(150)));
        painter.drawEllipse(spot, r, r);
    }
}

// A ringed planet high on one side, behind the hills; the ring's far half
// is drawn before the planet and its near half after.
void paintArtworkPlanet(QPainter &painter, const QRectF &area, bool portrait)
{
    const qreal w = area.width();
    const qreal h = area.height();
    const QPointF planet(w * (portrait ? 0.84 : 0.76), h * (portrait ? 0.2 : 0.3));
    const qreal pr = std::min(w, h) * (portrait ? 0.11 : 0.14);
    const auto ringHalf = [&](int startDegrees) {
        painter.save();
        painter.translate(planet);
        painter.rotate(-16);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0x88E4DAFF), pr * 0.06));
        painter.drawArc(QRectF(-pr * 1.7, -pr * 0.38, pr * 3.4, pr * 0.76), startDegrees * 16, 180 * 16);
        painter.restore();
    };
    ringHalf(0);
    QRadialGradient body(planet - QPointF(pr * 0.35, pr * 0.35), pr * 1.4);
    body.setColorAt(0.0, QColor(0xFFB9A8FF));
    body.setColorAt(0.6, QColor(0xFF6B4BD8));
    body.setColorAt(1.0, QColor(0xFF2A1A66));
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawEllipse(planet, pr, pr);
    ringHalf(180);
    painter.setPen(Qt::NoPen);
}

// Three ranges of block hills, then the warm windows of a few block houses on the nearest.
void paintArtworkHills(QPainter &painter, const QRectF &area)
{
    const qreal w = area.width();
    const qreal h = area.height();
    const qreal block = std::max<qreal>(8, std::round(w / 90));
    const struct {
        qreal baseline;
        qreal amplitude;
        QRgb top;
        QRgb bottom;
    } ranges[] = {
        {0.62, 0.08, 0xFF3A2380, 0xFF24155A},
        {0.74, 0.06, 0xFF26175C, 0xFF170E3C},
        {0.86, 0.05, 0xFF150C33, 0xFF0B0620},
    };
    quint32 seed = 7;
    for (const auto &range : ranges) {
        QLinearGradient fill(0, h * (range.baseline - range.amplitude), 0, h);
        fill.setColorAt(0.0, QColor(range.top));
        fill.setColorAt(1.0, QColor(range.bottom));
        painter.setBrush(fill);
        painter.drawPath(artworkRidge(area.size(), h * range.baseline, h * range.amplitude, block, seed++));
    }
    QRandomGenerator lights(42);
    for (int i = 0; i < 14; ++i) {
        const qreal x = std::round(lights.bounded(w) / block) * block;
        const qreal y = h * (0.9 + lights.bounded(0.08));
        painter.setBrush(QColor(0xFFFFC36B));
        painter.drawRect(QRectF(x, y, block * 0.5, block * 0.5));
        artworkGlow(painter, area, QPointF(x + block * 0.25, y + block * 0.25), block * 1.4, QColor(0x30FFB347));
    }
}

// Night sky, glows, stars and three ranges of block hills: our sign-in backdrop.
QImage paintArtworkBackground(const QSize &size, bool portrait)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    paintArtworkSky(painter, area, portrait);
    paintArtworkStars(painter, area);
    paintArtworkPlanet(painter, area, portrait);
    paintArtworkHills(painter, area);
    return picture;
}

// The word mark on a rounded plate of the brand gradient; reads on light and dark.
QImage paintArtworkLogo()
{
    const QSize size(720, 220);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF plate(4, 10, 712, 200);
    QLinearGradient fill(plate.topLeft(), plate.bottomRight());
    fill.setColorAt(0.0, QColor(0xFF5F7CFF));
    fill.setColorAt(1.0, QColor(0xFF7A24F2));
    QPainterPath shape;
    shape.addRoundedRect(plate, 56, 56);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(QColor(0x55FFFFFF), 4));
    painter.drawPath(shape);

    // The emblem: a faceted "V" gem.
    const QRectF gem(40, 40, 140, 140);
    QPainterPath v;
    v.moveTo(gem.left(), gem.top() + 20);
    v.lineTo(gem.left() + 46, gem.top() + 20);
    v.lineTo(gem.center().x(), gem.bottom() - 44);
    v.lineTo(gem.right() - 46, gem.top() + 20);
    v.lineTo(gem.right(), gem.top() + 20);
    v.lineTo(gem.center().x(), gem.bottom());
    v.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.fillPath(v, Qt::white);
    QPainterPath facet;
    facet.moveTo(gem.center().x(), gem.bottom() - 44);
    facet.lineTo(gem.right() - 46, gem.top() + 20);
    facet.lineTo(gem.right(), gem.top() + 20);
    facet.lineTo(gem.center().x(), gem.bottom());
    facet.closeSubpath();
    painter.fillPath(facet, QColor(0xFFD9D2FF));

    QFont mark;
    mark.setPixelSize(96);
    mark.setWeight(QFont::Black);
    mark.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    // Whatever the font, the word fits its room.
    const QRectF room(200, 10, 486, 200);
    const QString word = QStringLiteral("VELMORO");
    while (mark.pixelSize() > 20 && QFontMetricsF(mark).horizontalAdvance(word) > room.width())
        mark.setPixelSize(mark.pixelSize() - 2);
    painter.setFont(mark);
    painter.setPen(Qt::white);
    painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft, word);
    return picture;
}

// Eight black dots of growing strength around a circle; the icon tints it.
QImage paintArtworkLoadingGlyph()
{
    QImage picture(96, 96, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        const qreal angle = i * M_PI / 4;
        const QPointF spot(48 + std::cos(angle) * 34, 48 + std::sin(angle) * 34);
        painter.setBrush(QColor(0, 0, 0, 40 + i * 30));
        painter.drawEllipse(spot, 6 + i * 0.6, 6 + i * 0.6);
    }
    return picture;
}

} // namespace

namespace {

// Painting the backgrounds takes a large share of a start; later starts read
// the pictures back from the user's cache. Bump the version when the drawing changes.
constexpr int kArtworkCacheVersion = 2;

// The cache holds raw premultiplied pixels behind a small header: reading them
// back is one read, where decoding a compressed picture of this size costs
// tens of milliseconds of the start.
constexpr char kArtworkMagic[8] = {'V', 'L', 'A', 'R', 'T', 'R', 'A', 'W'};
constexpr int kArtworkMaxSide = 4096;

void storeArtworkInBackground(const QString &file, const QImage &picture)
{
    if (file.isEmpty() || picture.isNull())
        return;
    (void)QtConcurrent::run([file, picture] { writeStoredArtwork(file, picture); });
}

} // namespace

QString storedArtworkFile(const QString &assetName)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty())
        return {};
    QString name = assetName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder + QStringLiteral("/velmoro-launcher/artwork-v%1/").arg(kArtworkCacheVersion) + name;
}

bool writeStoredArtwork(const QString &file, const QImage &picture)
{
    if (picture.isNull() || !QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const quint32 header[2] = {quint32(pixels.width()), quint32(pixels.height())};
    // 32-bit rows hold no padding: the pixels are one block.
    return bool(whole_file::writeAndCommit(
        out, {QByteArrayView(kArtworkMagic, sizeof kArtworkMagic),
              QByteArrayView(reinterpret_cast<const char *>(header), sizeof header),
              QByteArrayView(reinterpret_cast<const char *>(pixels.constBits()), pixels.sizeInBytes())}));
}

// A stored picture, or null when the file is missing, of another version or damaged.
QImage readStoredArtwork(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    char magic[sizeof kArtworkMagic];
    quint32 header[2];
    if (in.read(magic, sizeof magic) != qint64(sizeof magic) || memcmp(magic, kArtworkMagic, sizeof magic) != 0
        || in.read(reinterpret_cast<char *>(header), sizeof header) != qint64(sizeof header))
        return {};
    const quint32 width = header[0];
    const quint32 height = header[1];
    if (width == 0 || height == 0 || width > kArtworkMaxSide || height > kArtworkMaxSide)
        return {};
    const qint64 rowBytes = qint64(width) * 4;
    const qint64 offset = qint64(sizeof magic + sizeof header);
    if (in.size() != offset + rowBytes * height)
        return {};
    // One read into the picture's own memory: a mapping of the file would
    // fault the process when another program truncates it.
    QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    if (picture.bytesPerLine() == rowBytes)
        return in.read(reinterpret_cast<char *>(picture.bits()), rowBytes * height) == rowBytes * height ? picture
                                                                                                         : QImage();
    for (quint32 y = 0; y < height; ++y)
        if (in.read(reinterpret_cast<char *>(picture.scanLine(int(y))), rowBytes) != rowBytes)
            return {};
    return picture;
}

namespace {

// Guards the two tables only, never a read or a paint: the title bar's logo
// must not wait while a pool thread reads the 8 MB backdrop.
QMutex g_artworkLock;
QHash<QString, QImage> g_artworkImages;
// One lock a picture being loaded, so two threads asking for it load it once.
QHash<QString, std::shared_ptr<QMutex>> g_artworkLoads;

std::optional<QImage> loadedImage(const QString &assetName)
{
    const QMutexLocker lock(&g_artworkLock);
    if (const auto found = g_artworkImages.constFind(assetName); found != g_artworkImages.constEnd())
        return *found;
    return std::nullopt;
}

// From the user's cache, else painted (and stored for the next start); null for an unknown name.
QImage loadArtwork(const QString &assetName)
{
    const QString cacheFile = storedArtworkFile(assetName);
    if (!cacheFile.isEmpty()) {
        if (QImage stored = readStoredArtwork(cacheFile); !stored.isNull())
            return stored;
    }
    QImage made;
    if (assetName == authBackground)
        made = paintArtworkBackground(QSize(1920, 1080), false);
    else if (assetName == authBackgroundSmall)
        made = paintArtworkBackground(QSize(1000, 1300), true);
    else if (assetName == logo)
        made = paintArtworkLogo();
    else if (assetName == loadingGlyph)
        made = paintArtworkLoadingGlyph();
    storeArtworkInBackground(cacheFile, made);
    return made;
}

} // namespace

bool isImageLoaded(const QString &assetName)
{
    const QMutexLocker lock(&g_artworkLock);
    return g_artworkImages.contains(assetName);
}

namespace {

// The picture in memory, else `load`'s, kept when it is not null. Two threads
// asking at once load it once: the second waits for the first.
QImage loadOnce(const QString &assetName, QImage (*load)(const QString &))
{
    if (auto found = loadedImage(assetName))
        return *found;
    std::shared_ptr<QMutex> slotLock;
    {
        const QMutexLocker lock(&g_artworkLock);
        std::shared_ptr<QMutex> &slot = g_artworkLoads[assetName];
        if (!slot)
            slot = std::make_shared<QMutex>();
        slotLock = slot;
    }
    const QMutexLocker loading(slotLock.get());
    if (auto found = loadedImage(assetName))
        return *found; // loaded by the thread this one waited for
    const QImage made = load(assetName);
    const QMutexLocker lock(&g_artworkLock);
    if (!made.isNull())
        g_artworkImages.insert(assetName, made);
    if (g_artworkLoads.value(assetName) == slotLock)
        g_artworkLoads.remove(assetName);
    return made;
}

} // namespace

QImage image(const QString &assetName)
{
    return loadOnce(assetName, loadArtwork);
}

void loadStoredImage(const QString &assetName)
{
    (void)loadOnce(assetName, [](const QString &name) {
        const QString file = storedArtworkFile(name);
        return file.isEmpty() ? QImage() : readStoredArtwork(file);
    });
}

QPixmap coverScaled(const QImage &source, const QSize &size)
{
    if (source.isNull() || size.isEmpty())
        return {};
    // Screens repaint often at one size; smooth scaling a full-screen picture
    // each time would cost a frame. The last few results are kept.
    struct Scaled {
        qint64 key;
        QSize size;
        QPixmap pixmap;
    };
    static QList<Scaled> recent;
    for (const Scaled &entry : std::as_const(recent))
        if (entry.key == source.cacheKey() && entry.size == size)
            return entry.pixmap;
    const QImage scaled = source.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QPoint origin((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2);
    QPixmap result = QPixmap::fromImage(scaled.copy(QRect(origin, size)));
    recent.prepend({source.cacheKey(), size, result});
    if (recent.size() > 4)
        recent.removeLast();
    return result;
}

int heightForWidth(const QImage &source, int width)
{
    if (source.isNull() || source.width() == 0)
        return 0;
    return qRound(qreal(width) * source.height() / source.width());
}

void paintIcon(QPainter &painter, const QRectF &box, Icon icon, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height());
    painter.translate(box.center() - QPointF(s / 2, s / 2));
    painter.scale(s / 24.0, s / 24.0);
    QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case Icon::sparkles: {
        const auto star = [&](QPointF c, qreal r) {
            QPainterPath p;
            p.moveTo(c.x(), c.y() - r);
            p.quadTo(c.x(), c.y(), c.x() + r, c.y());
            p.quadTo(c.x(), c.y(), c.x(), c.y() + r);
            p.quadTo(c.x(), c.y(), c.x() - r, c.y());
            p.quadTo(c.x(), c.y(), c.x(), c.y() - r);
            painter.fillPath(p, colour);
        };
        star(QPointF(10, 13), 8);
        star(QPointF(18.5, 5.5), 4);
        star(QPointF(19, 18), 3);
        break;
    }
    case Icon::profile:
        painter.drawEllipse(QPointF(12, 8), 4, 4);
        painter.drawArc(QRectF(4, 14, 16, 14), 0, 180 * 16);
        break;
    case Icon::arrowForward:
        painter.drawLine(QPointF(4, 12), QPointF(20, 12));
        painter.drawPolyline(QPolygonF({QPointF(13, 5), QPointF(20, 12), QPointF(13, 19)}));
        break;
    case Icon::chevronBack:
        painter.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
        break;
    case Icon::chevronDown:
        painter.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
        break;
    case Icon::errorOutline:
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(12, 16.5), 1.3, 1.3);
        break;
    case Icon::refresh:
        painter.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
        painter.drawPolyline(QPolygonF({QPointF(15, 3), QPointF(16.5, 6.5), QPointF(13, 8)}));
        break;
    }
    painter.restore();
}

QIcon icon(Icon kind, const QColor &colour, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintIcon(painter, QRectF(0, 0, size, size), kind, colour);
    painter.end();
    return QIcon(pixmap);
}

} // namespace velmoro::artwork
