#include "core/models/launcher_user_image.h"

namespace velmoro {

std::optional<QString> LauncherUserImage::bestUrl() const
{
    for (const auto *url : {&originalUrl_, &thumbnailUrl_}) {
        if (*url) {
            QString trimmed = (*url)->trimmed();
            if (!trimmed.isEmpty()) {
                return trimmed;
            }
        }
    }
    return std::nullopt;
}

} // namespace velmoro
