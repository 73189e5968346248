/*
 * Each entry is written twice in one pass: a header with its name and bytes goes to the body, and
 * a record with the same checksum and sizes, plus that header's offset, goes to the directory. The
 * directory and an end record are appended after the last entry, since a reader starts from the
 * end of the archive and works back. Everything is built in memory.
 */
#pragma once
// Writes small ZIP archives (stored, no compression) for update packages in
// tests and the demo. Entries may carry the Unix execute permission.

#include <QByteArray>
#include <QList>
#include <QString>

#include <zlib.h>

namespace velmoro::testing {

struct ZipEntry {
    QString name;
    QByteArray data;
    bool executable = false;
};

inline QByteArray storedZip(const QList<ZipEntry> &entries)
{
    // ZIP numbers are little-endian whatever the host: 0x04034b50 goes out as 50 4B 03 04, the
    // bytes that begin with "PK".
    auto le16 = [](QByteArray &out, quint32 v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto le32 = [&](QByteArray &out, quint32 v) {
        le16(out, v & 0xFFFF);
        le16(out, v >> 16);
    };
    QByteArray body;
    QByteArray directory;
    for (const ZipEntry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()), uInt(entry.data.size())));
        // Taken before the header is appended: the first entry gets 0, the second 30 plus the
        // first one's name and data lengths.
        const quint32 offset = quint32(body.size());
        le32(body, 0x04034b50);
        le16(body, 20);
        le16(body, 0x0800);
        le16(body, 0);
        le16(body, 0);
        le16(body, 0x21);
        le32(body, crc);
        le32(body, quint32(entry.data.size()));
        le32(body, quint32(entry.data.size()));
        le16(body, quint32(name.size()));
        le16(body, 0);
        body += name + entry.data;
        const quint32 mode = (name.endsWith('/') ? 040755u : (entry.executable ? 0100755u : 0100644u));
        le32(directory, 0x02014b50);
        // The 3 in the upper byte says the attributes are Unix ones, so readers take the mode from
        // the upper half of the field written below.
        le16(directory, (3 << 8) | 20);
        le16(directory, 20);
        le16(directory, 0x0800);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0x21);
        le32(directory, crc);
        le32(directory, quint32(entry.data.size()));
        le32(directory, quint32(entry.data.size()));
        le16(directory, quint32(name.size()));
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le32(directory, mode << 16);
        le32(directory, offset);
        directory += name;
    }
    QByteArray zip = body + directory;
    le32(zip, 0x06054b50);
    le16(zip, 0);
    le16(zip, 0);
    le16(zip, quint32(entries.size()));
    le16(zip, quint32(entries.size()));
    le32(zip, quint32(directory.size()));
    le32(zip, quint32(body.size()));
    le16(zip, 0);
    return zip;
}

} // namespace velmoro::testing
