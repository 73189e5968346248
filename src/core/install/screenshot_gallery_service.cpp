/*
 * Builds the gallery list from a folder of PNG files without decoding a picture. loadScreenshots
 * sends loadBlocking to a pool thread, which walks the folder, takes each picture's dimensions
 * from readPngDimensions and the optional game details from readMetadata, then sorts the result. A
 * file that fails the PNG checks is left out, while absent or unusable metadata only leaves the
 * game fields empty. The blocking functions are static and get their paths as arguments, so they
 * share no state with the service object.
 */
#include "core/install/screenshot_gallery_service.h"

#include "core/install/launcher_data_store.h"
#include "core/utils/bounded_read.h"
#include "core/utils/json_parse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <stdexcept>

namespace velmoro {

namespace {

// The 8-byte signature, then the first chunk's length, type, width and height at 4 bytes each: 8 +
// 16 = 24.
constexpr qint64 kMinPngBytes = 24;
constexpr qint64 kMaxPngBytes = 134217728;
constexpr quint32 kMaxSide = 16384;
// Tighter than the side limit alone, which would let through 16384 x 16384 = 268435456 pixels.
constexpr quint64 kMaxPixels = 33177600;
constexpr qint64 kMaxMetadataBytes = 16384;

// PNG stores its numbers high byte first: 0, 0, 7, 128 gives 7 * 256 + 128 = 1920. Each byte is
// widened before the shift, since a plain uchar becomes a signed int and 128 or more shifted by 24
// would not fit it.
quint32 bigEndian32(const uchar *bytes)
{
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
}

bool hasPngExtension(const QString &name)
{
    // The last dot decides, so "shot.PNG" passes and "shot.png.meta.json" does not.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && dot + 1 < name.size()
           && name.mid(dot + 1).compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0;
}

// A missing, non-string, blank or overlong value counts as absent, so one bad field does not cost
// the others. The 512 limit applies after trimming.
std::optional<QString> metadataString(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    if (text.isEmpty() || text.size() > 512)
        return std::nullopt;
    return text;
}

// Each tie falls to the next key, down to the path, so the order does not depend on how the folder
// was listed. With equal times "a.png" comes before "B.png", because lowercase names are compared
// first.
bool newerFirst(const GameScreenshot &a, const GameScreenshot &b)
{
    if (a.modifiedAt() != b.modifiedAt())
        return a.modifiedAt() > b.modifiedAt();
    const int folded = QString::compare(a.fileName().toLower(), b.fileName().toLower(), Qt::CaseSensitive);
    if (folded != 0)
        return folded < 0;
    if (a.fileName() != b.fileName())
        return a.fileName() < b.fileName();
    return a.path() < b.path();
}

} // namespace

ScreenshotGalleryService::ScreenshotGalleryService(QString directory)
    : m_directory(std::move(directory))
{}

QString ScreenshotGalleryService::defaultScreenshotsDirectory()
{
    return LauncherDataStore::screenshotsDirectoryIn(LauncherDataStore::defaultRootDirectory());
}

std::optional<std::pair<int, int>> ScreenshotGalleryService::readPngDimensions(const QString &path, qint64 size)
{
    // The size comes from the caller, so a file outside the limits is refused without being
    // opened.
    if (size < kMinPngBytes || size > kMaxPngBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(kMinPngBytes);
    if (head.size() < kMinPngBytes)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(head.constData());
    static const uchar signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    // Bytes 8 to 11 hold the chunk length and 12 to 15 its type. IHDR must be the first chunk,
    // which is what fixes width at offset 16 and height at 20.
    if (!std::equal(signature, signature + 8, bytes) || head.mid(12, 4) != QByteArrayLiteral("IHDR"))
        return std::nullopt;
    const quint32 width = bigEndian32(bytes + 16);
    const quint32 height = bigEndian32(bytes + 20);
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || quint64(width) * height > kMaxPixels)
        return std::nullopt;
    return std::make_pair(int(width), int(height));
}

std::optional<ScreenshotMetadata> ScreenshotGalleryService::readMetadata(const QString &pngPath)
{
    // The suffix is added to the full name: "shot.png" is paired with "shot.png.meta.json".
    const QFileInfo info(pngPath + QStringLiteral(".meta.json"));
    if (!info.isFile() || info.size() < 1 || info.size() > kMaxMetadataBytes)
        return std::nullopt;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The limit is given again because the file may have grown since its size was checked.
    const QByteArray bytes = readAtMost(file, kMaxMetadataBytes);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    // Invalid UTF-8 rejects the whole file; otherwise replacement characters would end up in the
    // titles.
    if (decoder.hasError())
        return std::nullopt;
    const auto root = json_parse::parse(text.toUtf8(), kMaxMetadataBytes).value;
    if (!root.is_object())
        return std::nullopt;
    const auto schema = root.find("schemaVersion");
    // Compared as a double, so both 1 and 1.0 are accepted, but not the string "1".
    if (schema == root.end() || !schema->is_number() || schema->get<double>() != 1.0)
        return std::nullopt;
    ScreenshotMetadata metadata{metadataString(root, "gameId"), metadataString(root, "gameTitle"),
                                metadataString(root, "gameVersionId"), metadataString(root, "gameVersionLabel")};
    if (!metadata.gameId && !metadata.gameTitle && !metadata.gameVersionId && !metadata.gameVersionLabel)
        return std::nullopt;
    return metadata;
}

QList<GameScreenshot> ScreenshotGalleryService::loadBlocking(const QString &directory)
{
    QList<GameScreenshot> shots;
    const QDir folder(directory);
    if (!folder.exists())
        return shots;
    // Hidden and system entries are listed only when asked for by flag.
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!hasPngExtension(entry.fileName()) || !entry.isFile())
            continue;
        const QFileInfo info(entry.absoluteFilePath()); // fresh status, links resolved
        const auto size = readPngDimensions(info.filePath(), info.size());
        if (!size)
            continue;
        const auto metadata = readMetadata(info.filePath()).value_or(ScreenshotMetadata{});
        GameScreenshot::Fields fields;
        fields.path = QDir::toNativeSeparators(info.filePath());
        fields.modifiedAt = info.lastModified();
        fields.sizeBytes = info.size();
        fields.width = size->first;
        fields.height = size->second;
        fields.gameId = metadata.gameId;
        fields.gameTitle = metadata.gameTitle;
        fields.gameVersionId = metadata.gameVersionId;
        fields.gameVersionLabel = metadata.gameVersionLabel;
        shots.append(GameScreenshot(std::move(fields)));
    }
    std::sort(shots.begin(), shots.end(), newerFirst);
    return shots;
}

QCoro::Task<QList<GameScreenshot>> ScreenshotGalleryService::loadScreenshots()
{
    // The worker gets its own copy of the path and reads no member of this object from the pool
    // thread.
    const QString directory = m_directory;
    // Named, not a temporary: GCC 12 destroys lambda temporaries of a co_await twice.
    auto loading = QtConcurrent::run([directory] { return loadBlocking(directory); });
    co_return co_await loading;
}

} // namespace velmoro
