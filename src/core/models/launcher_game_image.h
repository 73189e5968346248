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
        : m_originalUrl(std::move(originalUrl))
        , m_thumbnailUrl(std::move(thumbnailUrl))
        , m_uploadedDate(std::move(uploadedDate))
    {}

    const QString &originalUrl() const { return m_originalUrl; }
    const QString &thumbnailUrl() const { return m_thumbnailUrl; }
    const std::optional<QDateTime> &uploadedDate() const { return m_uploadedDate; }

private:
    QString m_originalUrl;
    QString m_thumbnailUrl;
    std::optional<QDateTime> m_uploadedDate;
};

} // namespace velmoro
