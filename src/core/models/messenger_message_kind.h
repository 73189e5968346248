#pragma once

#include <QString>

namespace velmoro {

enum class MessengerMessageKind { text, gameInvite };

// "MessengerMessageKind." followed by the value's name.
QString toText(MessengerMessageKind kind);

} // namespace velmoro
