#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmoro {

// One screenshot of a game page; the thumbnail is the original's address
// when there is no thumbnail of its own.
class LauncherGameImage {
public:
    LauncherGameImage(QString originalUrl, QString thumbnailUrl, std::optional<QDateTime> uploadedDate = std::nullopt)
        : originalUrl_(std::move(originalUrl))
        , thumbnailUrl_(std::move(thumbnailUrl))
        , uploadedDate_(std::move(uploadedDate))
    {}

    const QString &originalUrl() const { return originalUrl_; }
    const QString &thumbnailUrl() const { return thumbnailUrl_; }
    const std::optional<QDateTime> &uploadedDate() const { return uploadedDate_; }

private:
    QString originalUrl_;
    QString thumbnailUrl_;
    std::optional<QDateTime> uploadedDate_;
};

} // namespace velmoro
