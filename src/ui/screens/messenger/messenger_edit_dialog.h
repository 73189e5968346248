#pragma once
// The edit-message dialog, a layer over the chat: the stored text (a reply's
// header line included), a character counter, Cancel and Save. Save hands the
// text to the controller and closes without waiting.

#include "core/models/messenger_message.h"
#include "ui/widgets/launcher_layer.h"

#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmoro {

class MessengerController;
class SessionController;

class MessengerEditDialog : public LauncherLayer {
    Q_OBJECT
public:
    // A layer over the screen of `context`.
    MessengerEditDialog(SessionController &session, MessengerController &messenger, MessengerMessage message,
                        QWidget *context = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    QLabel *counter() const { return m_counter; }
    QPushButton *saveButton() const { return m_save; }
    void save();

private:
    void onTextChanged();

    QPointer<MessengerController> m_messenger;
    MessengerMessage m_message;
    QPlainTextEdit *m_field;
    QLabel *m_counter;
    QPushButton *m_save;
};

} // namespace velmoro
