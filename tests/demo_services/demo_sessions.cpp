// Live sessions of the demo account service, shared by the modules that need
// to know who is calling (the messenger checks every request and socket).
#include "demo_registry.h"

#include <QHash>

namespace velmoro::demo::demo_sessions {

namespace {
QHash<QString, DemoCaller> &demoSessionTable()
{
    static QHash<QString, DemoCaller> table; // token -> account
    return table;
}
} // namespace

void remember(const QString &token, const DemoCaller &caller)
{
    demoSessionTable().insert(token, caller);
}

void forget(const QString &token)
{
    demoSessionTable().remove(token);
}

std::optional<DemoCaller> callerFor(const QString &userId, const QString &token)
{
    const QString id = userId.trimmed();
    const auto it = demoSessionTable().constFind(token.trimmed());
    if (id.isEmpty() || it == demoSessionTable().cend() || it->userId != id)
        return std::nullopt;
    return *it;
}

std::optional<QString> loginFor(const QString &userId, const QString &token)
{
    const std::optional<DemoCaller> caller = callerFor(userId, token);
    return caller ? std::optional<QString>(caller->login) : std::nullopt;
}

} // namespace velmoro::demo::demo_sessions
