/*
 * Creates a file that must not exist yet, open to its owner alone, and fills it with the given
 * bytes. A failed write or close unlinks the name again, so that no partial content is left
 * behind. The optional message pairs the failed step and path with the system's reason.
 */
#include "platform/private_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmoro::platform {

namespace {
bool fail(QString *error, const QString &what, int code)
{
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
    return false;
}
} // namespace

bool writeNewPrivateFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL turns an existing name, a symlink included, into a failure, so nothing is
    // overwritten.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(error, QStringLiteral("Cannot create ") + path, errno);
    // The umask cannot widen 0600, but make the mode explicit anyway.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved first, as close and unlink may overwrite errno. A write of 0 bytes sets no
            // errno, hence EIO.
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(native.constData());
            return fail(error, QStringLiteral("Cannot write ") + path, code);
        }
        written += n;
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(native.constData());
        return fail(error, QStringLiteral("Cannot write ") + path, code);
    }
    return true;
}

} // namespace velmoro::platform
