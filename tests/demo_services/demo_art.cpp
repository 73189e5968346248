// Drawn pictures for the demo's games and submissions, so the launcher shows
// covers and icons where a player expects them.
#include "demo_registry.h"
#include "png_bytes.h"

#include <QImage>

namespace velmoro::demo::demo_art {

// A drawn picture: a diagonal blend with a pale sun and a darker ground, pixel by pixel
// (the demo runs without a GUI application, so no painter).
QByteArray drawnPicturePng(QSize size, QRgb from, QRgb to)
{
    QImage image(size, QImage::Format_RGB32);
    const double cx = size.width() * 0.7, cy = size.height() * 0.35, radius = size.height() * 0.22;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double t = (double(x) / size.width() + double(y) / size.height()) / 2;
            int r = int(qRed(from) + (qRed(to) - qRed(from)) * t);
            int g = int(qGreen(from) + (qGreen(to) - qGreen(from)) * t);
            int b = int(qBlue(from) + (qBlue(to) - qBlue(from)) * t);
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius) {
                r = (r + 255 * 2) / 3;
                g = (g + 255 * 2) / 3;
                b = (b + 230 * 2) / 3;
            } else if (y > size.height() * 0.72) {
                r = r * 2 / 3;
                g = g * 2 / 3;
                b = b * 2 / 3;
            }
            line[x] = qRgb(r, g, b);
        }
    }
    return velmoro::testing::pngBytes(image);
}

} // namespace velmoro::demo::demo_art
