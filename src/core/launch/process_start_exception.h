#pragma once

#include "core/utils/velmoro_error.h"

namespace velmoro {

// A program we asked the system to start did not start; the message is the
// system's reason.
class ProcessStartException : public VelmoroError {
public:
    using VelmoroError::VelmoroError;
};

} // namespace velmoro
