#include "core/models/launcher_game_server.h"

namespace velmoro {

std::optional<QString> LauncherGameServer::endpoint() const {
  const QString host = f_.host.value_or(QString()).trimmed();
  if (host.isEmpty()) {
    return std::nullopt;
  }
  if (f_.port && *f_.port > 0) {
    return host + u':' + QString::number(*f_.port);
  }
  return host;
}

} // namespace velmoro
