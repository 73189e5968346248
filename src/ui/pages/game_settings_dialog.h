#pragma once
// The game settings dialog: language, install folder and the memory plan.

#include <QCoro/QCoroTask>

class QWidget;

namespace velmoro {

class SessionController;

// Completes when the dialog has closed.
QCoro::Task<> showGameSettingsDialog(QWidget *context, SessionController &session);

} // namespace velmoro
