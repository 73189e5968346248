#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// One profile image; at least one of the two addresses is set.
class LauncherUserImage {
public:
    LauncherUserImage(std::optional<QString> originalUrl, std::optional<QString> thumbnailUrl)
        : m_originalUrl(std::move(originalUrl))
        , m_thumbnailUrl(std::move(thumbnailUrl))
    {}

    const std::optional<QString> &originalUrl() const { return m_originalUrl; }
    const std::optional<QString> &thumbnailUrl() const { return m_thumbnailUrl; }

    // The trimmed original, else the trimmed thumbnail, else none.
    std::optional<QString> bestUrl() const;

private:
    std::optional<QString> m_originalUrl;
    std::optional<QString> m_thumbnailUrl;
};

} // namespace velmoro
