#pragma once

#include <QString>
#include <QStringList>

namespace velmoro {

// A launch that must first tell the game server a world type.
class LauncherWorldGenerationRequest {
public:
    LauncherWorldGenerationRequest(QString requestId, QStringList allowedWorldTypes)
        : requestId_(std::move(requestId))
        , allowedWorldTypes_(std::move(allowedWorldTypes))
    {}

    // The allocation request to continue.
    const QString &requestId() const { return requestId_; }
    const QStringList &allowedWorldTypes() const { return allowedWorldTypes_; }

private:
    QString requestId_;
    QStringList allowedWorldTypes_;
};

} // namespace velmoro
