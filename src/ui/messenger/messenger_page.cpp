/*
 * Builds an empty messenger page: a named widget that keeps the session and window mode it was
 * given and installs a bare vertical layout.
 */
#include "ui/messenger/messenger_page.h"

#include "core/state/session_controller.h"

#include <QVBoxLayout>

namespace velmoro {

MessengerPage::MessengerPage(SessionController &session, bool messengerWindowMode, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_messengerWindowMode(messengerWindowMode)
{
    setObjectName(QStringLiteral("messenger_page"));
    new QVBoxLayout(this);
}

} // namespace velmoro
