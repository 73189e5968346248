#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// One server of a game.
class LauncherGameServer {
public:
  struct Fields {
    QString id;
    int onlinePlayers = 0;
    int slotCount = 0;  // "slots" is taken by Qt
    std::optional<QString> host;
    std::optional<int> port;
    qint64 instance = 0;
    QString requestId;  // the allocation request this server answers
  };

  explicit LauncherGameServer(Fields fields) : f_(std::move(fields)) {}

  const QString &id() const { return f_.id; }
  int onlinePlayers() const { return f_.onlinePlayers; }
  int slotCount() const { return f_.slotCount; }
  const std::optional<QString> &host() const { return f_.host; }
  const std::optional<int> &port() const { return f_.port; }
  qint64 instance() const { return f_.instance; }
  const QString &requestId() const { return f_.requestId; }

  // "host:port" with the trimmed host, the host alone without a positive
  // port, none without a host.
  std::optional<QString> endpoint() const;

private:
  Fields f_;
};

} // namespace velmoro
