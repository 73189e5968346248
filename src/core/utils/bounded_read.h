#pragma once
// Reading a file whose size we bound: up to `limit` + 1 bytes, so a caller that
// gets more than `limit` knows the file is too large.
//
// QIODevice::read(n) sets aside n bytes before it reads; for a settings file
// of a few hundred bytes and a 1 MiB bound that is a fresh 1 MiB mapping,
// mapped and unmapped on every read. Here the room is the file's own size.

#include <QByteArray>
#include <QFileDevice>

namespace velmoro {

QByteArray readAtMost(QFileDevice &file, qint64 limit);

} // namespace velmoro
