#include "ui/theme/artwork_warm_up.h"

#include "ui/theme/launcher_artwork.h"

namespace velmoro::artwork {

StoredArtworkWarmUp::StoredArtworkWarmUp(QStringList assetNames)
{
    try {
        m_thread = std::thread([names = std::move(assetNames)] {
            for (const QString &name : names)
                loadStoredImage(name);
        });
    } catch (...) {
        // No thread: image() reads each picture when a screen first asks.
    }
}

StoredArtworkWarmUp::~StoredArtworkWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace velmoro::artwork
