/*
 * Gives message kinds their fixed text names.
 */
#include "core/models/messenger_message_kind.h"

namespace velmoro {

QString toText(MessengerMessageKind kind)
{
    switch (kind) {
    case MessengerMessageKind::text:
        return QStringLiteral("MessengerMessageKind.text");
    case MessengerMessageKind::gameInvite:
        return QStringLiteral("MessengerMessageKind.gameInvite");
    }
    // Reached only when the kind holds a number outside the enum, such as after a cast.
    return QStringLiteral("MessengerMessageKind.unknown");
}

} // namespace velmoro
