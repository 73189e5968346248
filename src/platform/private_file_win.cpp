/*
 * Creates a new file under an access list for its owner alone, then writes, flushes and closes it.
 * A failed write deletes the file again. Each error code is read before the cleanup that follows
 * it, because that cleanup may replace the thread's last error.
 */
#include "platform/private_file.h"

#include <QDir>

#include <string>

#include <sddl.h>
#include <windows.h>

namespace velmoro::platform {

namespace {
// The default is evaluated at the call site; a caller that cleans up first has to save the code
// and pass it.
bool fail(QString *error, const QString &what, DWORD code = GetLastError())
{
    if (error)
        *error = what + QStringLiteral(": system error ") + QString::number(code);
    return false;
}
} // namespace

bool writeNewPrivateFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // Protected DACL with a single entry: full access for the owner.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return fail(error, QStringLiteral("Cannot prepare ") + path);
    // FALSE keeps child processes from inheriting the handle.
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // CREATE_NEW fails on any existing name, links included.
    HANDLE file = CreateFileW(native.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const DWORD createError = GetLastError();
    LocalFree(descriptor);
    if (file == INVALID_HANDLE_VALUE)
        return fail(error, QStringLiteral("Cannot create ") + path, createError);
    DWORD written = 0;
    // A short count fails too, and the flush must succeed before the write counts as done.
    const bool ok = WriteFile(file, bytes.constData(), DWORD(bytes.size()), &written, nullptr)
                    && written == DWORD(bytes.size()) && FlushFileBuffers(file);
    const DWORD writeError = GetLastError();
    CloseHandle(file);
    if (!ok) {
        // The handle was opened without sharing, so the delete can work only after CloseHandle.
        DeleteFileW(native.c_str());
        return fail(error, QStringLiteral("Cannot write ") + path, writeError);
    }
    return true;
}

} // namespace velmoro::platform
