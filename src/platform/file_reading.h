#pragma once
// Reads a regular file through in pieces: what stands at the path (a link
// is followed) must be a regular file, so a folder, a device or a pipe is
// never read, and opening one never blocks.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmoro::platform {

// Hands each piece to `piece`, in order, through `buffer` (grown as the
// file needs, kept by the caller between files). False when there is no
// regular file, it cannot be read, or its size is not `size` when given.
bool readRegularFile(const QString &path, std::optional<qint64> size, std::vector<char> &buffer,
                     const std::function<void(const char *data, qint64 length)> &piece);

} // namespace velmoro::platform
