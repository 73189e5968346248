/*
 * Assembles the whole upload body in memory, opening each part with the boundary line and closing
 * the body with the boundary and two trailing dashes.
 */
#include "core/backend/multipart_form.h"

#include <chrono>

namespace velmoro {

MultipartForm jpegUploadForm(const QList<QPair<QString, QString>> &fields, const QString &fileName,
                             const QByteArray &jpegBytes)
{
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const QByteArray boundary = "----velmoro-launcher-" + QByteArray::number(micros);
    QByteArray body;
    for (const auto &[name, value] : fields) {
        body += "--" + boundary + "\r\n";
        // The empty line ends the part's headers; everything after it is the value.
        body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n";
        body += value.toUtf8() + "\r\n";
    }
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + fileName.toUtf8() + "\"\r\n";
    body += "Content-Type: image/jpeg\r\n\r\n";
    body += jpegBytes;
    // This first line break belongs to the delimiter, so the image bytes stay unchanged.
    body += "\r\n--" + boundary + "--\r\n";
    return {body, "multipart/form-data; boundary=" + boundary};
}

} // namespace velmoro
