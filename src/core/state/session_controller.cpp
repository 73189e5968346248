#include "core/state/session_controller.h"

#include "core/launch/game_client_process.h"

#include <QProcess>

namespace velmoro {

SessionController::SessionController(Services services, bool backgroundBootstrapsEnabled)
    : m_services(std::move(services))
    , m_backgroundBootstrapsEnabled(backgroundBootstrapsEnabled)
    , m_languageCode(normalizeLanguageCode(systemLanguageCode()))
{
}

SessionController::~SessionController() = default;

AppStrings SessionController::strings() const { return AppStrings(normalizeLanguageCode(m_languageCode)); }

void SessionController::clearErrorMessage() {}
void SessionController::clearSuccessMessage() {}
void SessionController::clearCharacterOnboarding() {}
QCoro::Task<> SessionController::initializeLocalEnvironment() { co_return; }
QCoro::Task<bool> SessionController::updateSettings(LauncherSettings) { co_return false; }
QCoro::Task<> SessionController::updateLanguage(QString) { co_return; }
void SessionController::onDispose() {}
void SessionController::setBusy(bool) {}
void SessionController::setCheckingSavedSession(bool) {}
LauncherSettings SessionController::normalizedRuntimeSettings(const LauncherSettings &settings) const { return settings; }
void SessionController::clearAuthenticatedState() {}
QDateTime SessionController::now() const { return m_services.clock ? m_services.clock() : QDateTime::currentDateTime(); }

} // namespace velmoro
