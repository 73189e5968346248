/*
 * Works out how the picked image lies under the crop frame, then turns picked bytes into a JPEG of
 * fixed size. A view starts in initialView; panned, zoomed and cornerDragged take one and return a
 * changed copy, so the caller holds the state. Pan and zoom end in cropCovering, and
 * cropRectInImage maps the result back to image pixels. Encoding runs from decodeBounded through a
 * horizontal and a vertical averaging pass to the writer. Unusable sizes give an empty value or
 * the unchanged view, while resizeAndEncodeJpeg throws.
 */
#include "ui/screens/profile/image_crop_geometry.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmoro {

CropTargetConfig CropTargetConfig::forTarget(const AppStrings &strings, ProfileImageTarget target)
{
    // The ratio has to agree with the output size (512 / 512 = 1, 1600 / 400 = 4), since the
    // resize stretches its input to exactly that size.
    if (target == ProfileImageTarget::avatar)
        return {strings.changeAvatar(), strings.cropAvatarRequirements(), 1.0, 512, 512, 10485760};
    return {strings.changeHeader(), strings.cropHeaderRequirements(), 4.0, 1600, 400, 15728640};
}

namespace image_crop {
namespace {

// The image rectangle must cover the frame: the smallest scale that does, and
// the offset pulled back so no edge of the frame sees past the image.
CropViewState cropCovering(CropViewState view, QSizeF image)
{
    // A 100x50 frame over a 400x100 image needs max(0.25, 0.5) = 0.5. Callers check cropUsable
    // first, so neither division is by zero.
    const double least = std::max(view.frame.width() / image.width(), view.frame.height() / image.height());
    view.scale = std::max(view.scale, least);
    const double width = image.width() * view.scale, height = image.height() * view.scale;
    // Uses the raised scale: with a narrower image the lower bound would pass the upper one. A
    // frame from 100 to 200 over an image 300 wide allows offsets from -100 to 100.
    view.offset.setX(std::clamp(view.offset.x(), view.frame.right() - width, view.frame.left()));
    view.offset.setY(std::clamp(view.offset.y(), view.frame.bottom() - height, view.frame.top()));
    return view;
}

double cropFitScale(QSizeF image, QSizeF area)
{
    // The smaller ratio makes both sides fit; cropCovering takes the larger one for the opposite
    // reason.
    return std::min(area.width() / image.width(), area.height() / image.height());
}

bool cropUsable(QSizeF image)
{
    return image.width() > 0 && image.height() > 0;
}

} // namespace

QRectF initialCropRect(QSizeF image, double aspect)
{
    if (!cropUsable(image) || aspect <= 0)
        return {};
    // Tries the full width first and falls back to the full height. For 1000x800 at ratio 1, the
    // height 1000 is too much, so 800x800 is taken and shrunk to 704x704 at (148, 48).
    double width = image.width(), height = width / aspect;
    if (height > image.height()) {
        height = image.height();
        width = height * aspect;
    }
    width *= initialFrameFactor;
    height *= initialFrameFactor;
    return {(image.width() - width) / 2, (image.height() - height) / 2, width, height};
}

CropViewState initialView(QSizeF image, QSizeF area, double aspect)
{
    if (!cropUsable(image) || area.isEmpty())
        return {};
    CropViewState view;
    view.scale = cropFitScale(image, area);
    view.offset = {(area.width() - image.width() * view.scale) / 2, (area.height() - image.height() * view.scale) / 2};
    const QRectF rect = initialCropRect(image, aspect);
    // The rectangle is in image pixels, so it goes through the same offset and scale as the image.
    view.frame = {view.offset + rect.topLeft() * view.scale, rect.size() * view.scale};
    return view;
}

QRectF imageRectInView(const CropViewState &view, QSizeF image)
{
    return {view.offset, image * view.scale};
}

QRect cropRectInImage(const CropViewState &view, QSizeF image)
{
    if (!cropUsable(image) || view.scale <= 0)
        return {};
    const QRectF inImage((view.frame.topLeft() - view.offset) / view.scale, view.frame.size() / view.scale);
    // Edges are rounded, not the size: 10.4 to 20.6 becomes 10 to 21. QRect's second point is
    // inclusive, hence the - 1.
    const QRect rounded(QPoint(qRound(inImage.left()), qRound(inImage.top())),
                        QPoint(qRound(inImage.right()) - 1, qRound(inImage.bottom()) - 1));
    return rounded.intersected(QRect(QPoint(0, 0), image.toSize()));
}

CropViewState panned(const CropViewState &view, QSizeF image, QPointF delta)
{
    if (!cropUsable(image))
        return view;
    CropViewState moved = view;
    moved.offset += delta;
    return cropCovering(moved, image);
}

CropViewState zoomed(const CropViewState &view, QSizeF image, QSizeF area, double factor, QPointF anchor)
{
    if (!cropUsable(image) || factor <= 0)
        return view;
    CropViewState next = view;
    const double most = cropFitScale(image, area) * maxZoomOverFit;
    // The cap is never below the current scale, so a view already past it stops growing but does
    // not jump back. With a fit of 0.5 the cap is 4, and 3 zoomed by 2 gives 4.
    next.scale = std::min(view.scale * factor, std::max(most, view.scale));
    // The image point under the anchor stays under it.
    next.offset = anchor - (anchor - view.offset) * (next.scale / view.scale);
    return cropCovering(next, image);
}

double wheelZoomFactor(int angleDelta)
{
    // A power makes opposite turns cancel: 120 gives 1.05, -120 gives 1 / 1.05, and 240 gives
    // 1.1025.
    return std::pow(1.0 + wheelZoomSensitivity, angleDelta / 120.0);
}

CropViewState cornerDragged(const CropViewState &view, QSizeF image, QSizeF area, double aspect, CropCorner corner,
                            QPointF point)
{
    if (!cropUsable(image) || aspect <= 0)
        return view;
    // Only the part of the image that is visible in the area can hold the frame.
    const QRectF bounds = imageRectInView(view, image).intersected(QRectF(QPointF(0, 0), area));
    const bool left = corner == CropCorner::topLeft || corner == CropCorner::bottomLeft;
    const bool top = corner == CropCorner::topLeft || corner == CropCorner::topRight;
    const QPointF anchor(left ? view.frame.right() : view.frame.left(), top ? view.frame.bottom() : view.frame.top());
    // Room from the fixed corner towards the dragged one.
    const double roomX = left ? anchor.x() - bounds.left() : bounds.right() - anchor.x();
    const double roomY = top ? anchor.y() - bounds.top() : bounds.bottom() - anchor.y();
    // Distances carry no sign, so a point dragged past the fixed corner does not flip the frame to
    // the other side.
    const double wantX = std::abs(point.x() - anchor.x());
    const double wantY = std::abs(point.y() - anchor.y());
    // The axis asking for the larger frame wins: at ratio 4, a point 200 across and 60 down gives
    // a width of 240.
    double width = std::max(wantX, wantY * aspect);
    width = std::min({width, roomX, roomY * aspect});
    // The shorter side keeps at least 24: ratio 4 gives 96x24, ratio 0.5 gives 24x48. Where the
    // room is smaller than that, the room decides.
    width = std::max(width, std::min({minFrameSide * std::max(aspect, 1.0), roomX, roomY * aspect}));
    const double height = width / aspect;
    CropViewState next = view;
    next.frame = QRectF(left ? anchor.x() - width : anchor.x(), top ? anchor.y() - height : anchor.y(), width, height);
    return next;
}

QString fileSizeText(qint64 bytes)
{
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

QImage decodeBounded(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file. A quarter turn only swaps the sides, so the
    // pixel count checked below still holds.
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return {};
    // Widened before multiplying, because 50000 * 50000 would overflow a 32-bit int.
    if (qint64(declared.width()) * declared.height() > maxDecodedPixels)
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    return image;
}

namespace {

// For one output column (or row): a source index it covers and how much of it.
struct AreaTap {
    int index;
    // Share of the output pixel, so the weights of one output pixel add up to about 1.
    double weight;
};

std::vector<std::vector<AreaTap>> areaTaps(int inCount, int outCount)
{
    std::vector<std::vector<AreaTap>> taps(outCount);
    // Source pixels per output pixel. From 3 to 2 the step is 1.5, and output 0 takes source 0 at
    // 2/3 and source 1 at 1/3. When enlarging from 2 to 4, each source pixel is simply repeated.
    const double step = double(inCount) / outCount;
    for (int o = 0; o < outCount; ++o) {
        const double from = o * step, to = (o + 1) * step;
        for (int i = int(std::floor(from)); i < inCount && i < to; ++i) {
            const double covered = std::min<double>(i + 1, to) - std::max<double>(i, from);
            if (covered > 1e-12)
                taps[o].push_back({i, covered / step});
        }
    }
    return taps;
}

// The horizontal pass: every source row at the output width, as premultiplied floats.
std::vector<float> areaResizeRows(const QImage &input, const std::vector<std::vector<AreaTap>> &columns)
{
    const int outW = int(columns.size());
    // Four floats per pixel in the order alpha, red, green, blue, which areaResizeColumns reads
    // back.
    std::vector<float> wide(size_t(input.height()) * outW * 4, 0.0f);
    for (int y = 0; y < input.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(input.constScanLine(y));
        float *out = &wide[size_t(y) * outW * 4];
        for (int x = 0; x < outW; ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            for (const AreaTap &tap : columns[x]) {
                const QRgb pixel = line[tap.index];
                a += qAlpha(pixel) * tap.weight;
                r += qRed(pixel) * tap.weight;
                g += qGreen(pixel) * tap.weight;
                b += qBlue(pixel) * tap.weight;
            }
            out[x * 4] = float(a);
            out[x * 4 + 1] = float(r);
            out[x * 4 + 2] = float(g);
            out[x * 4 + 3] = float(b);
        }
    }
    return wide;
}

// The vertical pass into the output, over white.
QImage areaResizeColumns(const std::vector<float> &wide, const std::vector<std::vector<AreaTap>> &rows, QSize size)
{
    const int outW = size.width();
    QImage result(size, QImage::Format_RGB32);
    auto channel = [](double value) { return std::clamp(int(std::lround(value)), 0, 255); };
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < outW; ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            for (const AreaTap &tap : rows[y]) {
                const float *in = &wide[(size_t(tap.index) * outW + x) * 4];
                a += in[0] * tap.weight;
                r += in[1] * tap.weight;
                g += in[2] * tap.weight;
                b += in[3] * tap.weight;
            }
            // Premultiplied colour over white: colour + (1 - alpha) * 255.
            const double clear = 255.0 - a;
            // Black at alpha 51 leaves clear = 204 and comes out as grey 204.
            line[x] = qRgb(channel(r + clear), channel(g + clear), channel(b + clear));
        }
    }
    return result;
}

} // namespace

QImage resizeByAreaAverage(const QImage &source, QSize size)
{
    if (source.isNull() || size.isEmpty())
        return {};
    // Premultiplied, so the colour stored in transparent pixels does not bleed into the average.
    // The QRgb casts in the row pass also rely on this 32-bit layout.
    const QImage input = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<float> wide = areaResizeRows(input, areaTaps(input.width(), size.width()));
    return areaResizeColumns(wide, areaTaps(input.height(), size.height()), size);
}

QByteArray resizeAndEncodeJpeg(const QByteArray &bytes, int outputWidth, int outputHeight)
{
    const QImage decoded = decodeBounded(bytes);
    if (decoded.isNull())
        throw ImageFormatError();
    const QImage resized = resizeByAreaAverage(decoded, QSize(outputWidth, outputHeight));
    // An empty output size ends here too, and is reported as the same error.
    if (resized.isNull())
        throw ImageFormatError();
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    // ImageFormatError derives from this type, so a caller telling them apart has to catch that
    // one first.
    if (!writer.write(resized))
        throw std::runtime_error("JPEG encoding failed");
    return QByteArray(encoded.constData(), encoded.size());
}

} // namespace image_crop
} // namespace velmoro
