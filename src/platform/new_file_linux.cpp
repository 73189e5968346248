/*
 * Writes a new file through a raw descriptor held in m_handle, where kClosed means none is open.
 * The order is create, write, close, and failures are turned from errno codes into a FileResult.
 * The destructor closes without reporting, so late write errors show only through an explicit
 * close.
 */
#include "platform/new_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velmoro::platform {

namespace {

FileResult newFileFailure(int code)
{
    FileFault fault = FileFault::other;
    switch (code) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        fault = FileFault::noSpace;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        fault = FileFault::noPermission;
        break;
    case EEXIST:
    case ELOOP:
        fault = FileFault::exists;
        break;
    default:
        break;
    }
    return {fault, QString::fromLocal8Bit(std::strerror(code))};
}

} // namespace

NewFile::~NewFile()
{
    if (isOpen())
        ::close(int(m_handle));
}

FileResult NewFile::create(const QString &path)
{
    // A second create would overwrite m_handle and leak the open descriptor.
    if (isOpen())
        return newFileFailure(EBUSY);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return newFileFailure(errno);
    m_handle = fd;
    return {};
}

FileResult NewFile::write(const char *data, qint64 size)
{
    if (!isOpen())
        return newFileFailure(EBADF);
    qint64 written = 0;
    // A write may take only part: if 4 of 10 bytes go, the next round offers the remaining 6.
    while (written < size) {
        const ssize_t n = ::write(int(m_handle), data + written, size_t(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return newFileFailure(errno);
        if (n == 0)
            return newFileFailure(ENOSPC); // a device that takes nothing more is full
        written += n;
    }
    return {};
}

FileResult NewFile::close()
{
    if (!isOpen())
        return {};
    const int fd = int(m_handle);
    // Forgotten before closing: Linux releases the descriptor even when close reports an error,
    // and closing the number again could hit another file.
    m_handle = kClosed;
    if (::close(fd) != 0 && errno != EINTR)
        return newFileFailure(errno);
    return {};
}

} // namespace velmoro::platform
