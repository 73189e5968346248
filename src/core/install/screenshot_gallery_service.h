#pragma once
// Lists the PNG screenshots the game saves in the screenshots folder, with
// the metadata file the game writes beside each. Only headers are read.

#include "core/install/screenshot_gallery_data_source.h"

#include <QString>

#include <optional>
#include <utility>

namespace velmoro {

struct ScreenshotMetadata {
    std::optional<QString> gameId;
    std::optional<QString> gameTitle;
    std::optional<QString> gameVersionId;
    std::optional<QString> gameVersionLabel;
};

class ScreenshotGalleryService : public ScreenshotGalleryDataSource {
public:
    explicit ScreenshotGalleryService(QString directory = defaultScreenshotsDirectory());

    // "screenshots" in the default data root.
    static QString defaultScreenshotsDirectory();

    const QString &directory() const { return m_directory; }
    // Runs on a pool thread; a missing folder is an empty list.
    QCoro::Task<QList<GameScreenshot>> loadScreenshots() override;

    // Blocking forms, one file each; nothing when the file does not qualify.
    static std::optional<std::pair<int, int>> readPngDimensions(const QString &path, qint64 size);
    static std::optional<ScreenshotMetadata> readMetadata(const QString &pngPath);
    static QList<GameScreenshot> loadBlocking(const QString &directory);

private:
    QString m_directory;
};

} // namespace velmoro
