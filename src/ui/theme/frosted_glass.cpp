/*
 * Blurs an image by shrinking it, running a box average over rows and columns three times, and
 * enlarging the result to the source's size. The pixels are premultiplied before the first pass,
 * because boxPass reads them as 32-bit values and averages the four channels alike.
 */
#include "ui/theme/frosted_glass.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmoro::theme {
namespace {

// One box pass along rows (or columns) of a premultiplied image, with the edge pixels repeated.
void boxPass(QImage &image, int radius, bool alongRows)
{
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    if (length < 2 || radius < 1)
        return;
    const int window = 2 * radius + 1;
    // The unblurred line is copied first, because the loop below overwrites pixels that later sums
    // still have to subtract.
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> QRgb & {
            return alongRows ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                             : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        const auto pixel = [&](int i) { return line[size_t(std::clamp(i, 0, length - 1))]; };
        int a = 0, r = 0, g = 0, b = 0;
        // The sum for pixel 0: with radius 4 it takes 9 samples, 5 of them pixel 0 itself through
        // the clamp.
        for (int i = -radius; i <= radius; ++i) {
            const QRgb p = pixel(i);
            a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            at(i) = qRgba(r / window, g / window, b / window, a / window);
            // Sliding the window takes one pixel out and one in, so the cost of a pixel does not
            // grow with the radius.
            const QRgb out = pixel(i - radius), in = pixel(i + radius + 1);
            a += qAlpha(in) - qAlpha(out), r += qRed(in) - qRed(out);
            g += qGreen(in) - qGreen(out), b += qBlue(in) - qBlue(out);
        }
    }
}

} // namespace

QImage frostedBackdrop(const QImage &source, double sigma)
{
    if (source.isNull())
        return {};
    // Three box passes approach a Gaussian; on a smaller copy they stay cheap for a large sigma.
    const double scale = std::max(1.0, sigma / 4.0);
    // With sigma 20 the scale is 5, so 1920 x 1080 shrinks to 384 x 216 and the radius is 4. The
    // lower bound of 1 keeps a thin image from losing a side.
    const QSize small(std::max(1, int(std::lround(source.width() / scale))),
                      std::max(1, int(std::lround(source.height() / scale))));
    QImage work = source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                      .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int radius = std::max(1, int(std::lround(sigma / scale)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(work, radius, true);
        boxPass(work, radius, false);
    }
    QImage result = work.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.setDevicePixelRatio(source.devicePixelRatio());
    return result;
}

} // namespace velmoro::theme
