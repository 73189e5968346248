#pragma once
// One file a manifest lists for download: where it lies and what it must be.

#include <QString>
#include <QUrl>

namespace velmoro {

struct RemoteFile {
    QString path; // relative, "/"-separated
    qint64 size = 0;
    QString sha256; // expected digest, lower-case hex
    QUrl downloadUri;
};

} // namespace velmoro
