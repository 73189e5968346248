#include "platform/font_configuration.h"

namespace velmoro::platform {

// Windows has no font configuration to read: the system's fonts are at hand.
FontConfigurationWarmUp::FontConfigurationWarmUp() = default;
FontConfigurationWarmUp::~FontConfigurationWarmUp() = default;
void FontConfigurationWarmUp::wait()
{}

} // namespace velmoro::platform
