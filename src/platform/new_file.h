#pragma once
// A file written from outside input: created afresh and exclusively, so an
// entry already at the path (a planted file or link) is refused, never
// followed or truncated. Failures say why, so callers can name the cause.

#include <QString>

namespace velmoro::platform {

enum class FileFault { none, noSpace, noPermission, exists, other };

struct FileResult {
    FileFault fault = FileFault::none;
    QString systemText; // the operating system's own words
    explicit operator bool() const { return fault == FileFault::none; }
};

class NewFile {
public:
    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Creates the file for writing; fails when anything exists at the path.
    FileResult create(const QString &path);
    // Writes all the bytes or fails.
    FileResult write(const char *data, qint64 size);
    // Delayed write errors (a full disk on close) surface here.
    FileResult close();
    bool isOpen() const { return m_handle != kClosed; }

private:
    static constexpr qintptr kClosed = -1;
    qintptr m_handle = kClosed;
};

} // namespace velmoro::platform
