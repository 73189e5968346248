#pragma once
// The base address of every backend service in one value, so that one line
// points the whole client bundle at the built-in services, the fake backend
// of the tests or the local demo services.

#include <QUrl>

namespace velmoro {

struct ServiceEndpoints {
    QUrl account;
    QUrl launcherBackend; // manifests, file downloads, launcher update
    QUrl registrationEmail;
    QUrl payments;
    QUrl games; // catalogue, favourites, versions, server allocation
    QUrl moderation;
    QUrl users;
    QUrl userImages;    // relative profile image paths resolve here
    QUrl webSite;       // page links
    QUrl webSiteAssets; // relative category icon paths resolve here
    QUrl messenger;
    QUrl messengerWebSocket;

    // What each client uses by default: built-in hosts, the build-time
    // overrides, or the demo address in a development build.
    static ServiceEndpoints builtIn();
    // Every service at `base`; the messenger's WebSocket at `webSocket`, or
    // when that is empty at "/websocket" on `base` (ws or wss by its scheme).
    static ServiceEndpoints loopback(const QUrl &base, const QUrl &webSocket = {});

    bool operator==(const ServiceEndpoints &) const = default;
};

} // namespace velmoro
