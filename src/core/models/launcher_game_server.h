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
        int slotCount = 0; // "slots" is taken by Qt
        std::optional<QString> host;
        std::optional<int> port;
        qint64 instance = 0;
        QString requestId; // the allocation request this server answers
    };

    explicit LauncherGameServer(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &id() const { return m_fields.id; }
    int onlinePlayers() const { return m_fields.onlinePlayers; }
    int slotCount() const { return m_fields.slotCount; }
    const std::optional<QString> &host() const { return m_fields.host; }
    const std::optional<int> &port() const { return m_fields.port; }
    qint64 instance() const { return m_fields.instance; }
    const QString &requestId() const { return m_fields.requestId; }

    // "host:port" with the trimmed host, the host alone without a positive
    // port, none without a host.
    std::optional<QString> endpoint() const;

private:
    Fields m_fields;
};

} // namespace velmoro
