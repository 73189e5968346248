// Live sessions of the demo account service, shared by the modules that need
// to know who is calling (the messenger checks every request and socket).
#include "demo_registry.h"

#include <QHash>

namespace velmoro::demo::demo_sessions {

namespace {
struct DemoSession {
    QString userId;
    QString login;
};

QHash<QString, DemoSession> &demoSessionTable()
{
    static QHash<QString, DemoSession> table; // token -> session
    return table;
}
} // namespace

void remember(const QString &token, const QString &userId, const QString &login)
{
    demoSessionTable().insert(token, DemoSession{userId, login});
}

void forget(const QString &token)
{
    demoSessionTable().remove(token);
}

std::optional<QString> loginFor(const QString &userId, const QString &token)
{
    const auto it = demoSessionTable().constFind(token);
    if (userId.isEmpty() || token.isEmpty() || it == demoSessionTable().cend() || it->userId != userId)
        return std::nullopt;
    return it->login;
}

} // namespace velmoro::demo::demo_sessions
