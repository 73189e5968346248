/*
 * Groups the values that come with an accepted invitation; they are moved in on construction and
 * then only read.
 */
#pragma once

#include <QString>

namespace velmoro {

// The result of accepting a game invitation.
class LauncherAcceptedGameInvite {
public:
    struct Fields {
        QString gameId;
        QString serverId;
        // Keeps 0 when not set, so a reader cannot tell an unset instance from a given 0.
        qint64 instance = 0;
        QString requestId;
    };

    explicit LauncherAcceptedGameInvite(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &gameId() const { return m_fields.gameId; }
    const QString &serverId() const { return m_fields.serverId; }
    qint64 instance() const { return m_fields.instance; }
    const QString &requestId() const { return m_fields.requestId; }

private:
    Fields m_fields;
};

} // namespace velmoro
