#pragma once
// The multipart/form-data body of the image uploads (profile images, group
// avatars): the text fields in order, then one JPEG file part named "file".

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace velmoro {

struct MultipartForm {
    QByteArray body;
    QByteArray contentType; // "multipart/form-data; boundary=" and the boundary
};

// The boundary is "----velmoro-launcher-" and the current time in microseconds.
MultipartForm jpegUploadForm(const QList<QPair<QString, QString>> &fields, const QString &fileName,
                             const QByteArray &jpegBytes);

} // namespace velmoro
