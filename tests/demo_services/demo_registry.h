#pragma once
// The demo services are assembled from modules, one file per area, each
// registering its routes on the shared fake backend at start.

#include "fake_backend.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace velmoro::demo {

struct DemoContext {
    QUrl baseUrl;       // http://127.0.0.1:<port>, as the launcher sees the services
    QString dataFolder; // a folder the demo may write files into (served downloads)
};

using DemoModule = std::function<void(testing::FakeBackend &backend, const DemoContext &context)>;

// Declare one static instance per module file:
//   static const velmoro::demo::DemoModuleRegistration registration("accounts", [](auto &backend, const auto &context)
//   {...});
struct DemoModuleRegistration {
    DemoModuleRegistration(const char *name, DemoModule module);
};

// The sessions the demo account service issued, so that other modules can
// check that a request's user id and access token belong together.
namespace demo_sessions {
void remember(const QString &token, const QString &userId, const QString &login);
void forget(const QString &token);
// The login of the account, when `token` is a live session of `userId`.
std::optional<QString> loginFor(const QString &userId, const QString &token);
} // namespace demo_sessions

} // namespace velmoro::demo
