#pragma once
// The Ormel top-up: a dialog on wide windows, a full-screen page on narrow ones.

#include <QCoro/QCoroTask>

class QWidget;

namespace velmoro {

class SessionController;

// Completes when the dialog or page has closed.
QCoro::Task<> showOrmelTopUpModal(QWidget *context, SessionController &session);

} // namespace velmoro
