#pragma once
// A feature of the session with a controller of its own (friends and profile,
// wallet and moderation, launch and downloads). The session owns each one,
// disposes it with itself, resets it at sign-out and forwards its `changed()`,
// so a screen that listens to the session sees every feature's change.
//
// Every signed-in operation opens and fails the same way:
//
//   QCoro::Task<bool> WalletController::refresh()
//   {
//       auto call = beginSignedInCall();
//       if (!call)
//           co_return false; // disposed, or nobody signed in
//       auto fetching = clients().payments().fetchBalance(call.user());
//       const auto balance = co_await fetching;
//       if (!call)
//           co_return false; // disposed, signed out or another player since
//       if (!balance)
//           co_return fail(call, strings().walletLoadFailed());
//       ...
//   }

#include "core/l10n/launcher_localizations.h"
#include "core/models/launcher_user.h"
#include "core/state/controller.h"

#include <QString>

#include <optional>

namespace velmoro {

class SessionController;

// One operation's hold on its feature and on the player it runs for.
class SignedInCall {
public:
    SignedInCall(Controller::KeepAlive alive, const SessionController &session);

    // The feature is alive and the player the call began for is still signed
    // in, within the same sign-in. Checked after every co_await.
    explicit operator bool() const { return current(); }
    bool current() const;
    // The feature is not disposed (the player may have changed).
    bool alive() const { return bool(m_alive); }
    // The player at the call's start; only while the call began signed in.
    const LauncherUser &user() const { return *m_user; }
    bool beganSignedIn() const { return m_user.has_value(); }

private:
    Controller::KeepAlive m_alive;
    const SessionController *m_session;
    std::optional<LauncherUser> m_user;
    quint64 m_userEra;
};

class SessionFeature : public Controller {
    Q_OBJECT
public:
    explicit SessionFeature(SessionController &session);

protected:
    // The shared opening of a signed-in operation.
    SignedInCall beginSignedInCall();
    // The shared failure ending: `text` becomes the session's error and
    // listeners are told; nothing happens once the feature is disposed.
    // Answers false, so `co_return fail(call, text);` ends a call that reports success.
    bool fail(const SignedInCall &call, const QString &text);

    SessionController &session() const { return m_session; }
    const std::optional<LauncherUser> &signedInUser() const;
    AppStrings strings() const;
    // The session's one-shot messages and busy flag, which every feature shares.
    void setErrorMessage(std::optional<QString> text);
    void setSuccessMessage(std::optional<QString> text);
    void setBusy(bool busy);
    // The signed-in record as a feature's load refines it (names, login, e-mail),
    // for the player signed in now.
    void refineSignedInUser(LauncherUser user);
    // The sign-in part's save of the credentials (a store that cannot be written is passed over there).
    QCoro::Task<> saveCredentials(QString identifier, QString password, LauncherUser user);

    // Sign-out or another player: drop what was held for the last one
    // (loads in flight see their call go stale). Never notifies.
    virtual void clearSignedInState() = 0;

private:
    friend class SessionController;
    SessionController &m_session;
};

} // namespace velmoro
