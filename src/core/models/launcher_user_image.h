#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// One profile image; at least one of the two addresses is set.
class LauncherUserImage {
public:
    LauncherUserImage(std::optional<QString> originalUrl, std::optional<QString> thumbnailUrl)
        : originalUrl_(std::move(originalUrl))
        , thumbnailUrl_(std::move(thumbnailUrl))
    {}

    const std::optional<QString> &originalUrl() const { return originalUrl_; }
    const std::optional<QString> &thumbnailUrl() const { return thumbnailUrl_; }

    // The trimmed original, else the trimmed thumbnail, else none.
    std::optional<QString> bestUrl() const;

private:
    std::optional<QString> originalUrl_;
    std::optional<QString> thumbnailUrl_;
};

} // namespace velmoro
