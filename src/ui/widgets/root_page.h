#pragma once
// A page the application root shows. The root makes a page when the screen it
// shows changes identity and otherwise calls refresh() on every session
// notification, so typed text, focus and scroll positions survive.

#include "core/state/session_controller.h"

#include <QWidget>

namespace velmoro {

class RootPage : public QWidget {
    Q_OBJECT
public:
    RootPage(SessionController &session, const QString &identityKey, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_session(session)
    {
        setObjectName(identityKey);
    }

    // Brings texts and state up to date with the session, in place.
    virtual void refresh() {}

protected:
    SessionController &session() const { return m_session; }
    AppStrings strings() const { return m_session.strings(); }

private:
    SessionController &m_session;
};

} // namespace velmoro
