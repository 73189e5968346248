#pragma once
// The base of every failure we raise ourselves: one message, and a text form
// (what(), UTF-8) that is the message unless a type adds to it, so code that
// knows only std::exception (the start-up log, the root zone) reports it too.
//
// Each client or step has its own type derived from it (AuthException,
// LauncherApiException, ProcessStartException, ...) with its kind where a
// caller needs one. The rule for transport failures of a backend request: the
// client always wraps them into its own type, carrying the transport text or
// the text its service prescribes; other errors of the request helper (a body
// that is not UTF-8) pass unchanged.

#include <QString>

#include <stdexcept>

namespace velmoro {

class VelmoroError : public std::runtime_error {
public:
    explicit VelmoroError(const QString &message);
    ~VelmoroError() override;

    const QString &message() const noexcept { return m_message; }
    // The text form: what() as a QString.
    QString text() const { return QString::fromUtf8(what()); }

protected:
    // For a type whose text form adds to its message.
    VelmoroError(const QString &message, const QString &text);

private:
    QString m_message;
};

} // namespace velmoro
