/*
 * Builds the service clients from one bundle of endpoint addresses, handing each client the
 * address or pair of addresses it talks to. It also produces factories that make the Java runtime,
 * game client and updater managers on demand for a given data store. Those factories create fresh
 * clients on the launcher backend address and share none of the ones held here.
 */
#include "core/state/backend_clients.h"

#include "core/backend/auth_api.h"
#include "core/backend/launcher_api.h"
#include "core/backend/messenger_api.h"
#include "core/backend/moderation_api.h"
#include "core/backend/payments_api.h"
#include "core/backend/registration_email_api.h"
#include "core/backend/users_api.h"
#include "core/install/game_client_manager.h"
#include "core/install/java_runtime_manager.h"
#include "core/install/runtime_manifest_api.h"
#include "core/update/launcher_self_updater.h"
#include "core/update/launcher_update_api.h"
#include "core/update/launcher_update_manager.h"

namespace velmoro {

// The bundle is moved into m_endpoints first and the clients read the member, not the moved-from
// parameter. This relies on m_endpoints being declared ahead of them in the class, because members
// are initialised in declaration order.
BackendClients::BackendClients(ServiceEndpoints endpoints)
    : m_endpoints(std::move(endpoints))
    , m_auth(std::make_unique<AuthApi>(m_endpoints.account))
    , m_launcher(std::make_unique<LauncherApi>(m_endpoints.games, m_endpoints.webSiteAssets))
    , m_users(std::make_unique<UsersApi>(m_endpoints.users, m_endpoints.userImages))
    , m_moderation(std::make_unique<ModerationApi>(m_endpoints.moderation))
    , m_payments(std::make_unique<PaymentsApi>(m_endpoints.payments))
    , m_registrationEmail(std::make_unique<RegistrationEmailApi>(m_endpoints.registrationEmail))
    , m_runtimeManifests(std::make_unique<RuntimeManifestApi>(m_endpoints.launcherBackend))
    , m_launcherUpdate(std::make_unique<LauncherUpdateApi>(m_endpoints.launcherBackend))
    , m_messenger(std::make_unique<MessengerApi>(m_endpoints.messenger, m_endpoints.messengerWebSocket))
{}

// Defined here, where the client types are complete: the header forward-declares them, and
// unique_ptr needs the full type to delete its object.
BackendClients::~BackendClients() = default;

DesktopPlatformBootstrap::ManagerFactory BackendClients::platformManagers() const
{
    // Copied so that the lambdas below capture a value and not `this`; the factories can then
    // outlive this object.
    const QUrl backend = m_endpoints.launcherBackend;
    const auto manifests = [backend] { return std::make_unique<RuntimeManifestApi>(backend); };
    DesktopPlatformBootstrap::ManagerFactory factory;
    factory.javaRuntime = [manifests](std::shared_ptr<LauncherDataStore> store) {
        return std::make_unique<JavaRuntimeManager>(std::move(store), RuntimePlatform::current(), runProcess,
                                                    manifests);
    };
    factory.client = [manifests](std::shared_ptr<LauncherDataStore> store) {
        return std::make_unique<GameClientManager>(std::move(store), manifests);
    };
    factory.updater = [backend](std::shared_ptr<LauncherDataStore> store) {
        return std::make_unique<LauncherUpdateManager>(
            std::move(store), LauncherSelfUpdater(), RuntimePlatform::current(),
            [backend] { return std::make_unique<LauncherUpdateApi>(backend); });
    };
    return factory;
}

} // namespace velmoro
