#pragma once
// Failures of the games service client.

#include "core/utils/velmoro_error.h"

#include <QString>
#include <QStringList>

namespace velmoro {

// Every failure of LauncherApi: a fixed text, an error key of the refusal
// table ("ALL_GAME_SERVERS_BUSY", ...) or the description of a caught
// transport or parse error. Callers compare the text with the error keys.
class LauncherApiException : public VelmoroError {
public:
    explicit LauncherApiException(const QString &message)
        : VelmoroError(message)
    {}
};

// The games service wants a world type chosen before the first launch; the
// session asks the player and connects again with the type and `requestId`.
class LauncherWorldTypeRequiredException : public VelmoroError {
public:
    LauncherWorldTypeRequiredException(QString requestId, QStringList allowedWorldTypes)
        : VelmoroError(QStringLiteral("A world type must be selected before first launch."))
        , m_requestId(std::move(requestId))
        , m_allowedWorldTypes(std::move(allowedWorldTypes))
    {}
    const QString &requestId() const { return m_requestId; }
    // Never empty: {"default"} when the service offers none.
    const QStringList &allowedWorldTypes() const { return m_allowedWorldTypes; }

private:
    QString m_requestId;
    QStringList m_allowedWorldTypes;
};

} // namespace velmoro
