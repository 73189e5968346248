#include "core/utils/whole_file_write.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velmoro::whole_file {

namespace {

// Qt keeps only the text of the system error; a full disk, a quota or a file
// size limit all mean the device takes no more bytes from us.
bool wholeFileNoSpaceText(const QString &text)
{
#ifdef Q_OS_WIN
    for (const int code : {int(ERROR_DISK_FULL), int(ERROR_HANDLE_DISK_FULL)})
#else
    for (const int code : {ENOSPC, EDQUOT, EFBIG})
#endif
        if (text == qt_error_string(code))
            return true;
    return false;
}

WriteResult wholeFileFailure(QSaveFile &file)
{
    const QString text = file.errorString();
    file.cancelWriting();
    file.commit(); // closes the cancelled file and removes its temporary copy
    return {wholeFileNoSpaceText(text) ? WriteFault::noSpace : WriteFault::other, text};
}

} // namespace

WriteResult writeAndCommit(QSaveFile &file, std::initializer_list<QByteArrayView> parts)
{
    if (!file.isOpen())
        return {WriteFault::other, file.errorString()};
    for (const QByteArrayView part : parts)
        if (file.write(part.data(), part.size()) != part.size())
            return wholeFileFailure(file);
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return wholeFileFailure(file);
    if (!file.commit())
        return {WriteFault::other, file.errorString()};
    return {};
}

} // namespace velmoro::whole_file
