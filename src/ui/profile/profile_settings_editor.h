#pragma once
// The profile settings editor: a dialog on wide windows, a bottom sheet on narrow ones.

#include <QCoro/QCoroTask>

class QWidget;

namespace velmoro {

class SessionController;

// Completes when the editor has closed.
QCoro::Task<> showProfileSettingsDialog(QWidget *context, SessionController &session);

} // namespace velmoro
