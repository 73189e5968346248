/*
 * Names the page widget and keeps a reference, not a copy, to the session.
 */
#include "ui/profile/app_settings_page.h"

namespace velmoro {

MobileAppSettingsPage::MobileAppSettingsPage(SessionController &session, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("mobile_app_settings_page"));
}

} // namespace velmoro
