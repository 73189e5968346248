#pragma once
// Pictures as the bytes a server would send, for tests and the demo services.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace velmoro::testing {

inline QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray solidPng(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    return pngBytes(picture);
}

} // namespace velmoro::testing
