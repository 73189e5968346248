#include "platform/font_configuration.h"

#include <dlfcn.h>

namespace velmoro::platform {

FontConfigurationWarmUp::FontConfigurationWarmUp()
{
    // Only a font library the toolkit has loaded already: where it does not
    // use one, there is nothing to warm.
    void *library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return;
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(library, "FcInit"));
    if (!init) {
        dlclose(library);
        return;
    }
    try {
        // The library is thread-safe; FcInit makes the configuration current,
        // and the toolkit's own FcInit then finds it made.
        m_thread = std::thread([library, init] {
            init();
            dlclose(library);
        });
    } catch (...) {
        dlclose(library); // no thread: the toolkit reads it when it needs it
    }
}

FontConfigurationWarmUp::~FontConfigurationWarmUp()
{
    wait();
}

void FontConfigurationWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace velmoro::platform
