// The shipped executables as files: processor, GUI subsystem, only system
// DLLs imported (the static link really happened), and the resources.
#include <QTest>

#include <QFile>
#include <QMap>
#include <QtEndian>

namespace {

// Reads each executable whole into memory and decodes its headers, section table, import list and
// resource tree directly from the bytes. PeImage's constructor collects the sections and the two
// directory addresses, and the query methods start from these, turning virtual addresses into file
// positions through offset(). Number reads go through u16 and u32, which give 0 past the end of
// the data. The test must check valid before it relies on the other fields.
struct Section {
    quint32 virtualAddress = 0;
    quint32 virtualSize = 0;
    quint32 rawOffset = 0;
    quint32 rawSize = 0;
};

// Just enough of the portable executable format to read headers, imports and resources.
class PeImage {
public:
    explicit PeImage(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        const quint32 pe = u32(0x3C);
        // The length is given because the signature holds two zero bytes, at which a plain string
        // literal would end. On a mismatch valid stays false and no sections are recorded.
        if (m_bytes.mid(pe, 4) != QByteArray("PE\0\0", 4))
            return;
        machine = u16(pe + 4);
        const quint16 sections = u16(pe + 6);
        // The signature takes 4 bytes and the file header 20, so the optional header starts at 24.
        const quint32 optional = pe + 24;
        const bool plus = u16(optional) == 0x20B;
        subsystem = u16(optional + 68);
        // The 64-bit layout widens four stack and heap size fields from 4 to 8 bytes, which moves
        // the directories from 96 to 112. The subsystem lies before them, at 68 in both layouts.
        const quint32 directories = optional + (plus ? 112 : 96);
        m_importRva = u32(directories + 8);
        m_resourceRva = u32(directories + 16);
        // The word at pe + 20 is the size of the optional header; the section table follows
        // directly after it.
        const quint32 table = optional + u16(pe + 20);
        for (quint16 i = 0; i < sections; ++i) {
            const quint32 at = table + 40u * i;
            // The values are in the order of Section's fields, not in their order in the file.
            m_sections.push_back({u32(at + 12), u32(at + 8), u32(at + 20), u32(at + 16)});
        }
        valid = true;
    }

    QStringList importedDlls() const
    {
        QStringList names;
        // Descriptors are 20 bytes each and end with a zeroed one. An offset of 0 means that no
        // section holds the import table, and the list stays empty.
        for (quint32 at = offset(m_importRva); at && at + 20 <= quint32(m_bytes.size()); at += 20) {
            const quint32 name = u32(at + 12);
            if (name == 0)
                break;
            names << QString::fromLatin1(m_bytes.constData() + offset(name)).toLower();
        }
        return names;
    }

    // Resource type id -> the number of resources of that type.
    QMap<quint32, int> resourceCounts() const
    {
        QMap<quint32, int> counts;
        const quint32 root = offset(m_resourceRva);
        for (const auto &[type, sub] : entries(root)) {
            // The high bit marks a subdirectory, and the other bits are its distance from the
            // resource root. Counting its entries counts names, so one resource in two languages
            // counts once.
            if (sub & 0x80000000u)
                counts[type] = int(entries(root + (sub & 0x7FFFFFFFu)).size());
        }
        return counts;
    }

    // Bytes of the first resource of a type (first name, first language).
    QByteArray resource(quint32 type) const
    {
        const quint32 root = offset(m_resourceRva);
        quint32 node = 0;
        for (const auto &[id, sub] : entries(root)) {
            if (id == type)
                node = sub;
        }
        // Two steps lead from the type through the first name to the first language, whose node
        // must be a leaf without the high bit.
        for (int level = 0; level < 2 && (node & 0x80000000u); ++level) {
            const auto next = entries(root + (node & 0x7FFFFFFFu));
            node = next.isEmpty() ? 0 : next.first().second;
        }
        if (!node || (node & 0x80000000u))
            return {};
        // The leaf holds a virtual address and a size. Unlike the nodes above it, that address is
        // not relative to the root, so it goes through offset().
        return m_bytes.mid(offset(u32(root + node)), u32(root + node + 4));
    }

    bool valid = false;
    quint16 machine = 0;
    quint16 subsystem = 0;

private:
    quint16 u16(quint32 at) const
    {
        return at + 2 <= quint32(m_bytes.size()) ? qFromLittleEndian<quint16>(m_bytes.constData() + at) : 0;
    }
    quint32 u32(quint32 at) const
    {
        return at + 4 <= quint32(m_bytes.size()) ? qFromLittleEndian<quint32>(m_bytes.constData() + at) : 0;
    }
    // Maps a virtual address to a file position: with a section at 0x2000 stored at 0x600, 0x2010
    // becomes 0x610. Returns 0 when no section holds the address.
    quint32 offset(quint32 rva) const
    {
        for (const Section &s : m_sections) {
            if (rva >= s.virtualAddress && rva < s.virtualAddress + std::max(s.virtualSize, s.rawSize))
                return rva - s.virtualAddress + s.rawOffset;
        }
        return 0;
    }
    QList<QPair<quint32, quint32>> entries(quint32 directory) const
    {
        QList<QPair<quint32, quint32>> list;
        // Named entries and numbered entries are counted separately but stored as one run after
        // the 16-byte header.
        const int count = u16(directory + 12) + u16(directory + 14);
        for (int i = 0; i < count; ++i)
            list.append({u32(directory + 16 + 8 * i), u32(directory + 20 + 8 * i)});
        return list;
    }

    QByteArray m_bytes;
    QList<Section> m_sections;
    quint32 m_importRva = 0;
    quint32 m_resourceRva = 0;
};

constexpr quint32 kIcon = 3, kGroupIcon = 14, kVersion = 16, kManifest = 24;

} // namespace

class BootstrapImageTest : public QObject {
    Q_OBJECT

private slots:
    void isAStaticGuiProgramWithItsResources_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("machine");
        QTest::newRow("shipped x86") << QStringLiteral(VELMORO_BOOTSTRAP_X86_EXE) << 0x14C;
        QTest::newRow("x86-64 for tests") << QStringLiteral(VELMORO_BOOTSTRAP_X64_EXE) << 0x8664;
    }

    void isAStaticGuiProgramWithItsResources()
    {
        QFETCH(QString, path);
        QFETCH(int, machine);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const PeImage image(file.readAll());
        QVERIFY(image.valid);
        QCOMPARE(int(image.machine), machine);
        QCOMPARE(int(image.subsystem), 2); // Windows GUI

        const QStringList system = {"kernel32.dll", "user32.dll", "shell32.dll",
                                    "advapi32.dll", "ole32.dll",  "msvcrt.dll"};
        const QStringList imports = image.importedDlls();
        // Also keeps an empty import list from passing the loop below without a single check.
        QVERIFY(imports.contains("kernel32.dll"));
        for (const QString &dll : imports)
            QVERIFY2(system.contains(dll), qPrintable("needs a DLL that is not part of Windows: " + dll));

        const QMap<quint32, int> resources = image.resourceCounts();
        // Each image size is an icon resource of its own; the single group ties the seven
        // together.
        QCOMPARE(resources.value(kIcon), 7);
        QCOMPARE(resources.value(kGroupIcon), 1);
        QCOMPARE(resources.value(kManifest), 1);
        QVERIFY(!resources.contains(kVersion));

        const QByteArray manifest = image.resource(kManifest);
        QVERIFY2(manifest.contains(R"(level="asInvoker")"), manifest.constData());
        QVERIFY(manifest.contains("<ws2:longPathAware>true</ws2:longPathAware>"));
        QVERIFY(manifest.contains("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"));
    }
};

QTEST_APPLESS_MAIN(BootstrapImageTest)
#include "test_bootstrap_image.moc"
