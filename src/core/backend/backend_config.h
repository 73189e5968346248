#pragma once
// Built-in service addresses and the build-time address overrides.
//
// Built-in addresses are https with a host and an empty path. In a
// development build (VELMORO_DEV_BUILD) every built-in address becomes
// VELMORO_DEV_SERVICE_ADDRESS, the loopback demo services. An override text
// (empty in the delivered build) replaces a built-in address when it parses
// to a URI with a scheme and a host: the launcher backend and payments
// overrides get "http://" in front of a value without "://", the web site
// and games service overrides "https://".

#include <QString>
#include <QUrl>

#include <optional>

namespace velmoro {

enum class AddressOverrideRule { backend, web };

// Built-in hosts, one per service, all under the platform's domain.
namespace builtin_hosts {
inline constexpr const char *accounts = "https://account.velmoro.net";
inline constexpr const char *launcherBackend = "https://launcher.velmoro.net";
inline constexpr const char *payments = "https://payments.velmoro.net";
inline constexpr const char *games = "https://games.velmoro.net";
inline constexpr const char *users = "https://users.velmoro.net";
inline constexpr const char *userImages = "https://cdn.velmoro.net";
inline constexpr const char *messenger = "https://messenger.velmoro.net";
inline constexpr const char *webSite = "https://velmoro.net";
} // namespace builtin_hosts

class LauncherBackendConfig {
public:
    // Backend address override, else the launcher backend host.
    static QUrl launcherBackendUri();
    // Backend (payments) address override, else the payments host.
    static QUrl paymentsBackendUri();

    // A built-in address as this build uses it (the demo address in a
    // development build).
    static QUrl builtInAddress(const char *address);
    // The override rule: trim; empty gives none; without "://" the rule's
    // scheme goes in front; a result without scheme or host gives none.
    static std::optional<QUrl> parseOverride(const QString &text, AddressOverrideRule rule);
    // Override of the games service address (web rule), else the built-in.
    static QUrl gamesServiceUri();

    // The URI the backend address override gives, or none.
    static std::optional<QUrl> _parseBaseUri();
};

} // namespace velmoro
