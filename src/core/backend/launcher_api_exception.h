#pragma once
// Failures of the games service client.

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace velmoro {

// Every failure of LauncherApi: a fixed text, an error key of the refusal
// table ("ALL_GAME_SERVERS_BUSY", ...) or the description of a caught
// transport or parse error. Callers compare the text with the error keys.
class LauncherApiException : public std::runtime_error {
public:
    explicit LauncherApiException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The games service wants a world type chosen before the first launch; the
// session asks the player and connects again with the type and `requestId`.
class LauncherWorldTypeRequiredException : public std::runtime_error {
public:
    LauncherWorldTypeRequiredException(QString requestId, QStringList allowedWorldTypes)
        : std::runtime_error("A world type must be selected before first launch.")
        , m_requestId(std::move(requestId))
        , m_allowedWorldTypes(std::move(allowedWorldTypes))
    {}
    const QString &requestId() const { return m_requestId; }
    // Never empty: {"default"} when the service offers none.
    const QStringList &allowedWorldTypes() const { return m_allowedWorldTypes; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString m_requestId;
    QStringList m_allowedWorldTypes;
};

} // namespace velmoro
