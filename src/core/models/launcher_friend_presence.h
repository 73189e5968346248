#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmoro {

// Online state of a friend.
class LauncherFriendPresence {
public:
    struct Fields {
        QString state = QStringLiteral("OFFLINE"); // compared without regard to case
        QString gameId;                            // "" when not in a game
        std::optional<QString> gameTitle;          // filled in from the catalogue
        std::optional<QString> mapName;
        std::optional<QDateTime> joinedAt;
        std::optional<QDateTime> lastSeenAt;
    };

    explicit LauncherFriendPresence(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &state() const { return m_fields.state; }
    const QString &gameId() const { return m_fields.gameId; }
    const std::optional<QString> &gameTitle() const { return m_fields.gameTitle; }
    const std::optional<QString> &mapName() const { return m_fields.mapName; }
    const std::optional<QDateTime> &joinedAt() const { return m_fields.joinedAt; }
    const std::optional<QDateTime> &lastSeenAt() const { return m_fields.lastSeenAt; }

    // An absent title keeps the old one.
    LauncherFriendPresence copyWith(std::optional<QString> gameTitle) const;

    bool isPlaying() const;

private:
    Fields m_fields;
};

} // namespace velmoro
