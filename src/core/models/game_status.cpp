/*
 * Gives each game status a fixed text; a value outside the enum gets a text of its own, so the
 * result is not empty for any input.
 */
#include "core/models/game_status.h"

namespace velmoro {

QString toText(GameStatus status)
{
    switch (status) {
    case GameStatus::ready:
        return QStringLiteral("GameStatus.ready");
    case GameStatus::updateRequired:
        return QStringLiteral("GameStatus.updateRequired");
    case GameStatus::installing:
        return QStringLiteral("GameStatus.installing");
    case GameStatus::unavailable:
        return QStringLiteral("GameStatus.unavailable");
    }
    return QStringLiteral("GameStatus.unknown");
}

} // namespace velmoro
