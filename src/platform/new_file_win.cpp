/*
 * Writes a new file through a Win32 handle kept as an integer in m_handle, where kClosed means
 * none is open. The order is create, write, close, and failures are turned from system error codes
 * into a FileResult. The destructor closes without reporting a failure, so callers who need to
 * know must call close themselves.
 */
#include "platform/new_file.h"

#include <QDir>

#include <algorithm>
#include <string>

#include <windows.h>

namespace velmoro::platform {

namespace {

FileResult newFileFailure(DWORD code)
{
    FileFault fault = FileFault::other;
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        fault = FileFault::noSpace;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
        fault = FileFault::noPermission;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        fault = FileFault::exists;
        break;
    default:
        break;
    }
    return {fault, QStringLiteral("system error ") + QString::number(code)};
}

HANDLE handleOf(qintptr value)
{
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

NewFile::~NewFile()
{
    if (isOpen())
        CloseHandle(handleOf(m_handle));
}

FileResult NewFile::create(const QString &path)
{
    // A second create would overwrite m_handle and leak the open handle.
    if (isOpen())
        return newFileFailure(ERROR_BUSY);
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // CREATE_NEW fails on any existing name, links and junctions included.
    HANDLE file = CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // INVALID_HANDLE_VALUE is -1, the same number as kClosed, so a stored handle never reads as
    // closed.
    if (file == INVALID_HANDLE_VALUE)
        return newFileFailure(GetLastError());
    m_handle = reinterpret_cast<qintptr>(file);
    return {};
}

FileResult NewFile::write(const char *data, qint64 size)
{
    if (!isOpen())
        return newFileFailure(ERROR_INVALID_HANDLE);
    qint64 written = 0;
    while (written < size) {
        // WriteFile takes a 32-bit length, so larger data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        const DWORD piece = DWORD(std::min<qint64>(size - written, 1 << 30));
        DWORD done = 0;
        if (!WriteFile(handleOf(m_handle), data + written, piece, &done, nullptr))
            return newFileFailure(GetLastError());
        // Success without progress would repeat this loop forever, so it counts as a full disk.
        if (done == 0)
            return newFileFailure(ERROR_DISK_FULL);
        written += done;
    }
    return {};
}

FileResult NewFile::close()
{
    if (!isOpen())
        return {};
    HANDLE file = handleOf(m_handle);
    // Cleared first so that the destructor does not close the same handle again, even after a
    // failure here.
    m_handle = kClosed;
    if (!CloseHandle(file))
        return newFileFailure(GetLastError());
    return {};
}

} // namespace velmoro::platform
