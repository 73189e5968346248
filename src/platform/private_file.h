#pragma once
// Secrets handed to another program go through a file that only the current
// user can read. Creation refuses any existing entry at the path (a planted
// file or link is never followed or reused).

#include <QByteArray>
#include <QString>

namespace velmoro::platform {

// Creates the file exclusively with owner-only access (0600 on Linux), writes
// the bytes and closes it. On failure returns false with the reason in
// `error` and leaves no partly written file behind.
bool writeNewPrivateFile(const QString &path, const QByteArray &bytes, QString *error);

} // namespace velmoro::platform
