/*
 * Ties a feature's operation to the player it began for and passes shared state through to the
 * session. A call copies the user and the era at its start, and every later check compares both
 * with the session as it is then. Messages, the busy flag and the user record live in the session,
 * so one feature's write is seen by the others.
 */
#include "core/state/session_feature.h"

#include "core/state/session_controller.h"

namespace velmoro {

SignedInCall::SignedInCall(Controller::KeepAlive alive, const SessionController &session)
    : m_alive(std::move(alive))
    , m_session(&session)
    , m_user(session.user())
    , m_userEra(session.userEra())
{}

bool SignedInCall::current() const
{
    // The alive check comes first: a disposed feature's session may be gone.
    if (!m_alive || !m_user)
        return false;
    const std::optional<LauncherUser> &now = m_session->user();
    // Signing out and in again as the same player keeps the id but moves the era, so a call from
    // before still counts as stale.
    return now && now->userId() == m_user->userId() && m_session->userEra() == m_userEra;
}

SessionFeature::SessionFeature(SessionController &session)
    : m_session(session)
{}

SignedInCall SessionFeature::beginSignedInCall()
{
    return SignedInCall(keepAlive(), m_session);
}

bool SessionFeature::fail(const SignedInCall &call, const QString &text)
{
    if (!call.alive())
        return false;
    m_session.m_errorMessage = text;
    notify();
    return false;
}

const std::optional<LauncherUser> &SessionFeature::signedInUser() const
{
    return m_session.user();
}

AppStrings SessionFeature::strings() const
{
    return m_session.strings();
}

void SessionFeature::setErrorMessage(std::optional<QString> text)
{
    // Listeners are not told here; the caller notifies, or ends with setBusy, which does.
    m_session.m_errorMessage = std::move(text);
}

void SessionFeature::setSuccessMessage(std::optional<QString> text)
{
    m_session.m_successMessage = std::move(text);
}

void SessionFeature::setBusy(bool busy)
{
    m_session.m_busy = busy;
    notify();
}

void SessionFeature::refineSignedInUser(LauncherUser user)
{
    m_session.m_user = std::move(user);
}

QCoro::Task<> SessionFeature::saveCredentials(QString identifier, QString password, LauncherUser user)
{
    return m_session.saveCredentials(std::move(identifier), std::move(password), std::move(user));
}

} // namespace velmoro
