#pragma once
// The demo services are assembled from modules, one file per area, each
// registering its routes on the shared fake backend at start.

#include "fake_backend.h"

#include <QByteArray>
#include <QColor>
#include <QSize>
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
struct DemoCaller {
    QString userId;
    QString login;
    bool moderator = false;
};
void remember(const QString &token, const DemoCaller &caller);
void forget(const QString &token);
// The account, when `token` is a live session of `userId` (both trimmed).
std::optional<DemoCaller> callerFor(const QString &userId, const QString &token);
// The login of the account, when `token` is a live session of `userId`.
std::optional<QString> loginFor(const QString &userId, const QString &token);
} // namespace demo_sessions

// The demo accounts themselves, for the stand-in web pages that sign in on
// their own (the checkout), as the web site does.
namespace demo_accounts {
// The user id of the account whose login or e-mail and password these are.
std::optional<QString> userIdForPassword(const QString &login, const QString &password);
} // namespace demo_accounts

namespace demo_art {
// A PNG of a diagonal blend from `from` to `to` with a pale sun and a darker ground.
QByteArray drawnPicturePng(QSize size, QRgb from, QRgb to);
} // namespace demo_art

} // namespace velmoro::demo
