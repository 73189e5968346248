#pragma once
// The new-dialog dialog of the "+" button: the profile's friends, a search,
// and "Open" to start (or reopen) the direct dialog with one of them.

class QWidget;

namespace velmoro {

class MessengerController;
class SessionController;

// Modal; returns when the dialog has closed.
void showNewMessengerDialog(QWidget *parent, SessionController &session, MessengerController &messenger);

} // namespace velmoro
