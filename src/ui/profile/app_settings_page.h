#pragma once
// The narrow form's app settings page: account, language, links.

#include <QWidget>

namespace velmoro {

class SessionController;

class MobileAppSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit MobileAppSettingsPage(SessionController &session, QWidget *parent = nullptr);

private:
    SessionController &m_session;
};

} // namespace velmoro
