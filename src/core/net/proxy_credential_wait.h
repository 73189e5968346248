#pragma once
// How the transfers of one run share a proxy account's credentials: one
// transfer tries them while the others wait, so credentials that may be
// wrong reach the proxy once, not once per worker and attempt (an office
// that counts failures may lock the account).
//
// Rules, checked after every step by the stress test:
// 1. An account is a proxy address and its user. Without a user there are
//    no credentials to try: every transfer goes, until one is refused.
// 2. claim: accepted (or no credentials) -> go; untried -> probe, and the
//    account is probing; probing -> wait; refused -> refused. doubt:
//    accepted -> untried (a kept handle needs a new connection, or
//    credentials taken before met a challenge again: one transfer tries
//    them for the run again), nothing else.
// 3. At most one probe per account at a time.
// 4. Only the probe settles accepted or "no verdict"; anyone may settle
//    refused. Accepted and refused are kept for the run; no verdict (a
//    hang, a drop, a time-out, a cancel, a probe gone without a word) makes
//    the account untried again. Every settle wakes every waiter of the
//    account, which then claims again.
// 5. Refused is final. Callers report a refusal only for a 407 (or a SOCKS
//    rejection) to credentials made from a challenge that the same
//    connection received (see ProxyExchange): another 407 may be a proxy
//    asking again, not saying no.
// 6. A waiter resumes at most once per suspension, on its own thread; a
//    wake for a waiter that has left is dropped. It waits no longer than
//    its wake's limit (the wait counts against the transfer's own time-out)
//    and not past a cancel of its token.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <mutex>
#include <optional>
#include <utility>

#include <QCoro/QCoroTask>

namespace velmoro {

class DownloadCancelToken;

enum class ProxyTurn { go, probe, wait, refused };
enum class ProxyVerdict { accepted, refused, unknown };

// One waiter's wake-up, living on the waiting coroutine's thread: settles
// post to it from any thread, a cancel and its limit fire it on its own.
// Owned by the waiter and released with deleteLater (it resumes the waiter
// from inside its own event).
class ProxyTurnWake : public QObject {
    Q_OBJECT
public:
    enum class Reason { none, settled, cancelled, timedOut };

    // Fires with timedOut once `limit` has passed; zero: never.
    void expireAfter(std::chrono::milliseconds limit);
    // Resumes the waiter now if it waits; else the next wait returns at
    // once. cancelled and timedOut are kept over settled.
    void fire(Reason reason);
    // From any thread: fire(settled) on this object's thread.
    void post();

    struct Awaiter {
        ProxyTurnWake *wake;
        bool await_ready() const noexcept { return wake->m_reason != Reason::none; }
        void await_suspend(std::coroutine_handle<> waiting) const noexcept { wake->m_waiting = waiting; }
        Reason await_resume() const noexcept { return std::exchange(wake->m_reason, Reason::none); }
    };
    Awaiter next() { return Awaiter{this}; }
    bool waiting() const { return bool(m_waiting); }

private:
    std::coroutine_handle<> m_waiting;
    Reason m_reason = Reason::none;
};

class ProxyCredentialWait {
public:
    enum class State { none, untried, probing, accepted, refused };

    // The turn of a transfer of `account`; a waiter given for `wait` is
    // woken by the next settle of the account.
    ProxyTurn claim(const QByteArray &account, bool credentials, ProxyTurnWake *waiter = nullptr);
    void settle(const QByteArray &account, ProxyVerdict verdict, bool probe);
    void doubt(const QByteArray &account);
    // Claims until the turn is no wait; none: `wake`'s limit passed first.
    // Throws DownloadCancelledException on a cancel of `token`.
    QCoro::Task<std::optional<ProxyTurn>> awaitTurn(QByteArray account, bool credentials, DownloadCancelToken &token,
                                                    ProxyTurnWake &wake);

    State state(const QByteArray &account) const;
    qsizetype waiters(const QByteArray &account) const;

private:
    struct Account {
        State state = State::none;
        QList<ProxyTurnWake *> waiters;
    };
    void leave(const QByteArray &account, ProxyTurnWake *waiter);

    mutable std::mutex m_mutex;
    QHash<QByteArray, Account> m_accounts;
};

// The account of a proxy address and user.
QByteArray proxyAccount(const QByteArray &address, const QByteArray &user);

} // namespace velmoro
