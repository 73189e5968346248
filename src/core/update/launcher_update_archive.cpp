/*
 * Reads the entry names of a ZIP file straight from its central directory, without unpacking
 * anything, and refuses names that could lead out of the folder they are unpacked into.
 * ensureConfined ties the two steps together: entryNames parses the whole directory, then
 * isConfinedEntry judges one name at a time.
 */
#include "core/update/launcher_update_archive.h"

#include "core/update/launcher_update_info.h"

#include <QFile>
#include <QRegularExpression>

namespace velmoro::update_archive {

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kMaxCommentSize = 0xFFFF;

// Reads little-endian, so the bytes 50 4B give 0x4B50. The quint8 cast keeps bytes above 0x7F from
// being sign-extended. Callers must make sure that the bytes exist.
quint16 u16(const QByteArray &data, qint64 at)
{
    return quint16(quint8(data[at])) | quint16(quint8(data[at + 1])) << 8;
}

quint32 u32(const QByteArray &data, qint64 at)
{
    return quint32(u16(data, at)) | quint32(u16(data, at + 2)) << 16;
}

[[noreturn]] void unreadable()
{
    throw LauncherUpdateException(QStringLiteral("Launcher update archive is not a readable ZIP file."));
}

} // namespace

QStringList entryNames(const QString &archivePath)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kEndRecordSize)
        unreadable();
    // The end record is 22 bytes plus a comment of up to 65535, so it must begin within the last
    // 65557 bytes.
    const qint64 tailSize = std::min(file.size(), kEndRecordSize + kMaxCommentSize);
    file.seek(file.size() - tailSize);
    const QByteArray tail = file.read(tailSize);
    qint64 end = -1;
    // Searches backwards from the last place where a whole record still fits, so the u16 and u32
    // reads below stay inside the tail.
    for (qint64 at = tail.size() - kEndRecordSize; at >= 0; --at) {
        if (u32(tail, at) == kEndOfDirectory) {
            end = at;
            break;
        }
    }
    if (end < 0)
        unreadable();
    const quint16 count = u16(tail, end + 10);
    const quint32 size = u32(tail, end + 12);
    const quint32 offset = u32(tail, end + 16);
    // The sum is made in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus a size of 0x20 would
    // wrap to 0x10 and pass.
    if (count == 0xFFFF || size == 0xFFFFFFFFu || offset == 0xFFFFFFFFu || qint64(offset) + size > file.size())
        unreadable(); // ZIP64 is never needed for a launcher package
    file.seek(offset);
    const QByteArray directory = file.read(size);
    if (directory.size() != qint64(size))
        unreadable();

    QStringList names;
    qint64 at = 0;
    for (quint16 i = 0; i < count; ++i) {
        if (at + 46 > directory.size() || u32(directory, at) != kDirectoryEntry)
            unreadable();
        const quint16 nameLength = u16(directory, at + 28);
        // A fixed part of 46 bytes is followed by name, extra field and comment. With lengths 5, 4
        // and 0, an entry at 0 puts the next one at 55.
        const qint64 next = at + 46 + nameLength + u16(directory, at + 30) + u16(directory, at + 32);
        if (next > directory.size())
            unreadable();
        names << QString::fromUtf8(directory.mid(at + 46, nameLength));
        at = next;
    }
    return names;
}

bool isConfinedEntry(const QString &name)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    const QString path = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || drive.match(path).hasMatch())
        return false;
    // Whole segments are compared, so "a..b" is accepted while "a\..\b" is refused.
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (segment == QStringLiteral(".."))
            return false;
    }
    return true;
}

void ensureConfined(const QString &archivePath)
{
    for (const QString &name : entryNames(archivePath)) {
        if (!isConfinedEntry(name))
            throw LauncherUpdateException(QStringLiteral("Launcher update archive has an entry outside its folder: ")
                                          + name);
    }
}

} // namespace velmoro::update_archive
