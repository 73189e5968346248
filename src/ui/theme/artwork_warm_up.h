#pragma once
// The stored pictures the first frame shows (the logo) are read on a thread of
// their own from the start of the process, beside the toolkit's own start: on
// the UI thread, reading the raw pixels took a large share of building the
// first window. A frame that asks before the read ends waits for that read.

#include <QStringList>

#include <thread>

namespace velmoro::artwork {

class StoredArtworkWarmUp {
public:
    // Starts reading at once; without a thread, each picture loads on first use.
    explicit StoredArtworkWarmUp(QStringList assetNames);
    // Waits for the read.
    ~StoredArtworkWarmUp();
    StoredArtworkWarmUp(const StoredArtworkWarmUp &) = delete;
    StoredArtworkWarmUp &operator=(const StoredArtworkWarmUp &) = delete;

private:
    std::thread m_thread;
};

} // namespace velmoro::artwork
