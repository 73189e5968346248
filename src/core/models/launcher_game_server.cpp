/*
 * Builds the address text of a game server from its optional host and port.
 */
#include "core/models/launcher_game_server.h"

namespace velmoro {

std::optional<QString> LauncherGameServer::endpoint() const
{
    const QString host = m_fields.host.value_or(QString()).trimmed();
    if (host.isEmpty()) {
        return std::nullopt;
    }
    // Port 0 or below counts as no port.
    if (m_fields.port && *m_fields.port > 0) {
        return host + u':' + QString::number(*m_fields.port);
    }
    return host;
}

} // namespace velmoro
