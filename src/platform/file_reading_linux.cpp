#include "platform/file_reading.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmoro::platform {

bool readRegularFile(const QString &path, std::optional<qint64> size, std::vector<char> &buffer,
                     const std::function<void(const char *data, qint64 length)> &piece)
{
    // Non-blocking only so that a pipe at the path cannot hold the open; a
    // regular file reads the same either way.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (!size || qint64(info.st_size) == *size);
    if (ok) {
        // One byte more than the size, so a small file is read to its end in
        // one call; a large one in pieces that hashing keeps up with, each
        // thread's buffer staying small.
        constexpr qint64 largest = 256 << 10;
        const size_t wanted = size_t(std::clamp<qint64>(qint64(info.st_size) + 1, 4096, largest));
        if (buffer.size() < wanted)
            buffer.resize(wanted);
        for (;;) {
            const ssize_t read = ::read(fd, buffer.data(), buffer.size());
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0) {
                ok = read == 0;
                break;
            }
            piece(buffer.data(), qint64(read));
        }
    }
    ::close(fd);
    return ok;
}

} // namespace velmoro::platform
