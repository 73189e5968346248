/*
 * Completes at once, without showing anything or using its two arguments.
 */
#include "ui/pages/game_settings_dialog.h"

namespace velmoro {

QCoro::Task<> showGameSettingsDialog(QWidget *, SessionController &) { co_return; }

} // namespace velmoro
