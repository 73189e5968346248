/*
 * Fills one value with the base address of each backend service, in one of two ways. The built-in
 * variant asks the API clients for their own defaults, while the loopback variant puts a single
 * address everywhere and treats the messenger's WebSocket apart. Both return a fresh value that
 * can be compared field by field.
 */
#include "core/state/service_endpoints.h"

#include "core/backend/auth_api.h"
#include "core/backend/launcher_api.h"
#include "core/backend/messenger_api.h"
#include "core/backend/moderation_api.h"
#include "core/backend/payments_api.h"
#include "core/backend/registration_email_api.h"
#include "core/backend/users_api.h"
#include "core/backend/velmoro_web_config.h"
#include "core/install/runtime_manifest_api.h"
#include "core/update/launcher_update_api.h"

namespace velmoro {

ServiceEndpoints ServiceEndpoints::builtIn()
{
    // Read from the clients themselves, so this value and a default-built
    // client never disagree.
    ServiceEndpoints endpoints;
    endpoints.account = AuthApi::defaultBaseUri();
    endpoints.launcherBackend = RuntimeManifestApi::defaultBaseUri();
    endpoints.registrationEmail = RegistrationEmailApi::defaultBaseUri();
    endpoints.payments = PaymentsApi::defaultBaseUri();
    endpoints.games = LauncherApi::baseUri();
    endpoints.moderation = ModerationApi::defaultBaseUri();
    endpoints.users = UsersApi::defaultBaseUri();
    endpoints.userImages = UsersApi::defaultCdnBaseUri();
    endpoints.webSite = VelmoroWebConfig::baseUri();
    endpoints.webSiteAssets = LauncherApi::categoryAssetsBaseUri();
    endpoints.messenger = MessengerApi::defaultBaseUri();
    endpoints.messengerWebSocket = MessengerApi::defaultWebSocketUri();
    return endpoints;
}

ServiceEndpoints ServiceEndpoints::loopback(const QUrl &base, const QUrl &webSocket)
{
    ServiceEndpoints endpoints;
    // The list is kept by hand: a QUrl field added to the struct but not here would stay empty.
    // messengerWebSocket is left out because it needs an address of its own.
    for (QUrl *address : {&endpoints.account, &endpoints.launcherBackend, &endpoints.registrationEmail,
                          &endpoints.payments, &endpoints.games, &endpoints.moderation, &endpoints.users,
                          &endpoints.userImages, &endpoints.webSite, &endpoints.webSiteAssets, &endpoints.messenger})
        *address = base;
    // Derived from base when none is given, so one argument is enough to redirect everything.
    endpoints.messengerWebSocket = webSocket.isEmpty() ? MessengerApi::webSocketUriFor(base) : webSocket;
    return endpoints;
}

} // namespace velmoro
