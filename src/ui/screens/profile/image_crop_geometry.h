#pragma once
// Pure rules of the profile image crop: the target's sizes and limits, the
// crop editor's frame and view maths, bounded decoding, the box resize and the
// JPEG encoding of the result.

#include "core/backend/profile_image_target.h"
#include "core/l10n/launcher_localizations.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <stdexcept>

namespace velmoro {

struct CropTargetConfig {
    QString title;
    QString requirements;
    double aspectRatio = 1.0; // width over height
    int outputWidth = 0;
    int outputHeight = 0;
    qint64 maxBytes = 0;

    static CropTargetConfig forTarget(const AppStrings &strings, ProfileImageTarget target);
};

// A picked file that is too large; its text is the target's requirements.
class ImagePickException : public std::runtime_error {
public:
    explicit ImagePickException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Bytes that do not decode to an image (or would decode to an unbounded one).
class ImageFormatError : public std::runtime_error {
public:
    ImageFormatError()
        : std::runtime_error("Invalid image")
    {}
};

// Where the editor shows the image and its frame: image pixel p is drawn at
// offset + p * scale; the frame is in the editor's own coordinates.
struct CropViewState {
    QRectF frame;
    double scale = 1.0;
    QPointF offset;
    bool operator==(const CropViewState &) const = default;
};

enum class CropCorner { topLeft, topRight, bottomLeft, bottomRight };

namespace image_crop {

// Decoded images stay under this many pixels (4 bytes each); the header is
// checked before any pixel is allocated.
inline constexpr qint64 maxDecodedPixels = 40'000'000;
inline constexpr int jpegQuality = 92;
inline constexpr double initialFrameFactor = 0.88;
inline constexpr double wheelZoomSensitivity = 0.05;
inline constexpr double minFrameSide = 24.0;
inline constexpr double maxZoomOverFit = 8.0;

// The largest rectangle of `aspect` that fits `image`, scaled by 0.88, centred.
QRectF initialCropRect(QSizeF image, double aspect);

// The image fitted into `area` and centred, with the initial frame over it.
CropViewState initialView(QSizeF image, QSizeF area, double aspect);
QRectF imageRectInView(const CropViewState &view, QSizeF image);
// The frame in image pixels, clipped to the image.
QRect cropRectInImage(const CropViewState &view, QSizeF image);

// Moves the image under the frame; the image keeps covering the frame.
CropViewState panned(const CropViewState &view, QSizeF image, QPointF delta);
// Zooms the image around `anchor` by `factor`, between covering the frame and
// eight times the fitted size.
CropViewState zoomed(const CropViewState &view, QSizeF image, QSizeF area, double factor, QPointF anchor);
// One wheel step (120 = one notch) as a zoom factor.
double wheelZoomFactor(int angleDelta);
// Moves one corner to `point`; the opposite corner stays, the ratio is kept,
// and the frame stays on the image and inside `area`.
CropViewState cornerDragged(const CropViewState &view, QSizeF image, QSizeF area, double aspect, CropCorner corner,
                            QPointF point);

// The file size line: megabytes with one decimal and " MB".
QString fileSizeText(qint64 bytes);

// Decodes with the pixel bound; a null image when the bytes are no image or too large.
QImage decodeBounded(const QByteArray &bytes);
// Exactly `size` pixels; every output pixel is the area-weighted mean of the
// source pixels it covers. Transparent parts come out over white.
QImage resizeByAreaAverage(const QImage &source, QSize size);
// Decodes, resizes by area averaging and encodes as JPEG at quality 92.
// Throws ImageFormatError when the bytes cannot be decoded.
QByteArray resizeAndEncodeJpeg(const QByteArray &bytes, int outputWidth, int outputHeight);

} // namespace image_crop
} // namespace velmoro
