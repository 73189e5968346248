#pragma once

#include <QString>

namespace velmoro {

// Availability of a game; labels follow this order.
enum class GameStatus { ready, updateRequired, installing, unavailable };

// "GameStatus." followed by the value's name.
QString toText(GameStatus status);

} // namespace velmoro
