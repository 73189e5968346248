#include "core/utils/bounded_read.h"

#include <algorithm>

namespace velmoro {

QByteArray readAtMost(QFileDevice &file, qint64 limit)
{
    const qint64 size = file.size();
    // Files that report no size (pipes, files of the system) are read to the bound.
    if (file.isSequential() || size <= 0)
        return file.read(limit + 1);
    // One byte past what is left, to see the end: a file that grew after
    // `size` was read still shows it is over the bound.
    const qint64 left = std::max<qint64>(size - file.pos(), 0);
    QByteArray bytes = file.read(std::min(left, limit) + 1);
    if (bytes.size() <= limit && bytes.size() == std::min(left, limit) + 1) {
        // Grew while read: take the rest, still bounded.
        bytes += file.read(limit + 1 - bytes.size());
    }
    return bytes;
}

} // namespace velmoro
