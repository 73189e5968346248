/*
 * Chooses which address of a profile image to use.
 */
#include "core/models/launcher_user_image.h"

namespace velmoro {

std::optional<QString> LauncherUserImage::bestUrl() const
{
    // The order of this list sets the preference; a blank original falls through to the thumbnail.
    for (const auto *url : {&m_originalUrl, &m_thumbnailUrl}) {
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
