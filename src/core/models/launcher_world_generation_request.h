#pragma once

#include <QString>
#include <QStringList>

namespace velmoro {

// A launch that must first tell the game server a world type.
class LauncherWorldGenerationRequest {
public:
    LauncherWorldGenerationRequest(QString requestId, QStringList allowedWorldTypes)
        : m_requestId(std::move(requestId))
        , m_allowedWorldTypes(std::move(allowedWorldTypes))
    {}

    // The allocation request to continue.
    const QString &requestId() const { return m_requestId; }
    const QStringList &allowedWorldTypes() const { return m_allowedWorldTypes; }

private:
    QString m_requestId;
    QStringList m_allowedWorldTypes;
};

} // namespace velmoro
