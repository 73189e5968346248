#pragma once
// The messenger: dialog list, chat panel and composer. The home shell's
// messenger section and the messenger window host it.

#include <QWidget>

namespace velmoro {

class SessionController;

class MessengerPage : public QWidget {
    Q_OBJECT
public:
    MessengerPage(SessionController &session, bool messengerWindowMode, QWidget *parent = nullptr);

private:
    SessionController &m_session;
    bool m_messengerWindowMode;
};

} // namespace velmoro
