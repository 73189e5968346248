#pragma once
// The messenger: dialog list, chat panel and composer. The home shell's
// messenger section and the messenger window host it. It keeps no messenger
// state of its own (apart from the list's search text): it follows the
// session's messenger controller, which exists only while signed in, and
// sends every action there.
//
// Wide windows (900 px and more) show the list and the chat side by side;
// narrow ones the list, or the open chat with a back button.

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QProgressBar;
class QStackedWidget;

namespace velmoro {

class MessengerChatPanel;
class MessengerController;
class MessengerDialogsPanel;
class NetworkImageCache;
class SessionController;

class MessengerPage : public QWidget {
    Q_OBJECT
public:
    // `images` is the shell's shared picture cache; without one the avatars show their letters only.
    MessengerPage(SessionController &session, bool messengerWindowMode, NetworkImageCache *images = nullptr,
                  QWidget *parent = nullptr);

    MessengerDialogsPanel *dialogsPanel() const { return m_dialogs; }
    MessengerChatPanel *chatPanel() const { return m_chat; }
    bool isWide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void followSession();
    void updateFromState();

    SessionController &m_session;
    bool m_messengerWindowMode;
    QPointer<MessengerController> m_messenger;
    QStackedWidget *m_stack;
    QProgressBar *m_waiting;
    QWidget *m_content;
    QHBoxLayout *m_row;
    MessengerDialogsPanel *m_dialogs;
    MessengerChatPanel *m_chat;
    bool m_narrowListShown = false;
};

} // namespace velmoro
