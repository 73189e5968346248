#pragma once
// The Ormel top-up: a dialog on wide windows, a full-screen page on narrow ones.

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace velmoro {

class SessionController;

// Completes when the dialog or page has closed.
QCoro::Task<> showOrmelTopUpModal(QWidget *context, SessionController &session);

// Shows the page `build` makes over the whole window of `context`, with a way
// back; completes when the page has closed.
QCoro::Task<> showAdaptiveMobileRoute(QWidget *context, std::function<QWidget *(QWidget *parent)> build);

// Closes the page route that shows `inside` (a page's own back button);
// false when `inside` is in none. Escape and the mouse's back button close it too.
bool closeAdaptiveMobileRoute(QWidget *inside);

} // namespace velmoro
