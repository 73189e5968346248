/*
 * Hands back an already finished task; neither argument is used.
 */
#include "ui/profile/profile_settings_editor.h"

namespace velmoro {

QCoro::Task<> showProfileSettingsDialog(QWidget *, SessionController &) { co_return; }

} // namespace velmoro
