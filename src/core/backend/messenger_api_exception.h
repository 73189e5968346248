#pragma once
// The one failure type of the messenger client and its readers. Its message is
// what the player sees: a text of the client's tables, the service's own
// error text, or the request helper's transport text (which names only the
// failure and the host).

#include "core/utils/velmoro_error.h"

namespace velmoro {

class MessengerApiException : public VelmoroError {
public:
    explicit MessengerApiException(const QString &message)
        : VelmoroError(message)
    {}
};

} // namespace velmoro
