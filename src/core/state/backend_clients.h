#pragma once
// One client per backend service, all built from one ServiceEndpoints value
// and kept for the life of the process:
//
//   BackendClients clients(ServiceEndpoints::loopback(backend.baseUrl(), backend.webSocketUrl()));
//   co_await clients.auth().signIn(login, password);

#include "core/backend/velmoro_web_config.h"
#include "core/launch/desktop_platform_bootstrap.h"
#include "core/state/service_endpoints.h"

#include <memory>

namespace velmoro {

class AuthApi;
class LauncherApi;
class LauncherUpdateApi;
class MessengerApi;
class ModerationApi;
class PaymentsApi;
class RegistrationEmailApi;
class RuntimeManifestApi;
class UsersApi;

class BackendClients {
public:
    explicit BackendClients(ServiceEndpoints endpoints = ServiceEndpoints::builtIn());
    ~BackendClients();
    BackendClients(const BackendClients &) = delete;
    BackendClients &operator=(const BackendClients &) = delete;

    const ServiceEndpoints &endpoints() const { return m_endpoints; }

    AuthApi &auth() { return *m_auth; }
    // Games service, the game server allocation poll included.
    LauncherApi &launcher() { return *m_launcher; }
    UsersApi &users() { return *m_users; }
    ModerationApi &moderation() { return *m_moderation; }
    PaymentsApi &payments() { return *m_payments; }
    RegistrationEmailApi &registrationEmail() { return *m_registrationEmail; }
    RuntimeManifestApi &runtimeManifests() { return *m_runtimeManifests; }
    LauncherUpdateApi &launcherUpdate() { return *m_launcherUpdate; }
    // Messenger REST calls and its live connection (the WebSocket address of the endpoints).
    MessengerApi &messenger() { return *m_messenger; }

    // The web page links on the bundle's web site address.
    VelmoroWebConfig::Links webLinks() const { return {m_endpoints.webSite}; }
    // Makers of the platform facade's installers and updater: each manager owns
    // a client of its own (its own connection pool) on the launcher backend address.
    DesktopPlatformBootstrap::ManagerFactory platformManagers() const;

private:
    ServiceEndpoints m_endpoints;
    std::unique_ptr<AuthApi> m_auth;
    std::unique_ptr<LauncherApi> m_launcher;
    std::unique_ptr<UsersApi> m_users;
    std::unique_ptr<ModerationApi> m_moderation;
    std::unique_ptr<PaymentsApi> m_payments;
    std::unique_ptr<RegistrationEmailApi> m_registrationEmail;
    std::unique_ptr<RuntimeManifestApi> m_runtimeManifests;
    std::unique_ptr<LauncherUpdateApi> m_launcherUpdate;
    std::unique_ptr<MessengerApi> m_messenger;
};

} // namespace velmoro
