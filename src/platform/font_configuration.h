#pragma once
// The system's font configuration is read on a second thread while the
// application starts. Reading it (a few dozen configuration files and the font
// caches) takes several milliseconds, and the first text laid out would
// otherwise wait for it on the UI thread.

#include <thread>

namespace velmoro::platform {

class FontConfigurationWarmUp {
public:
    // Starts reading at once, where the system has such a configuration.
    FontConfigurationWarmUp();
    ~FontConfigurationWarmUp();
    FontConfigurationWarmUp(const FontConfigurationWarmUp &) = delete;
    FontConfigurationWarmUp &operator=(const FontConfigurationWarmUp &) = delete;

    // Before the first text is laid out: otherwise the toolkit, finding no
    // configuration yet, reads it a second time alongside.
    void wait();

private:
    std::thread m_thread;
};

} // namespace velmoro::platform
