/*
 * Lets one request at a time try a proxy account's credentials while the others for that account
 * wait for its verdict. awaitTurn() loops over claim(), which hands out the turn or lists the
 * caller's wake. settle() then records the verdict and posts to the listed wakes, whose coroutines
 * claim again. The account table is shared under m_mutex, so whoever gets the probe turn must
 * report through settle(), or the waiters stay until time-out or cancel.
 */
#include "core/net/proxy_credential_wait.h"

#include "core/net/download_cancel_token.h"

#include <QScopeGuard>
#include <QTimer>

#include <utility>

namespace velmoro {

void ProxyTurnWake::expireAfter(std::chrono::milliseconds limit)
{
    // Zero or a negative limit sets no timer, so the wait is then unbounded.
    if (limit.count() > 0)
        QTimer::singleShot(limit, Qt::PreciseTimer, this, [this] { fire(Reason::timedOut); });
}

void ProxyTurnWake::fire(Reason reason)
{
    // A settled wake never overwrites a stored time-out or cancel, while those two replace
    // whatever is there.
    if (m_reason == Reason::none || reason != Reason::settled)
        m_reason = reason;
    // The handle is taken before resuming: a second fire before the waiter
    // suspends again finds none and only leaves its reason.
    if (m_waiting)
        std::exchange(m_waiting, {}).resume();
}

void ProxyTurnWake::post()
{
    // Queued because settle() calls this with m_mutex held: resuming here would run the waiter's
    // next claim() under that same lock.
    QMetaObject::invokeMethod(
        this, [this] { fire(Reason::settled); }, Qt::QueuedConnection);
}

QByteArray proxyAccount(const QByteArray &address, const QByteArray &user)
{
    // The separator keeps pairs apart: "p:80" with "1a" and "p:801" with "a" would otherwise share
    // one key.
    return address + '\n' + user;
}

ProxyTurn ProxyCredentialWait::claim(const QByteArray &account, bool credentials, ProxyTurnWake *waiter)
{
    const std::lock_guard lock(m_mutex);
    auto found = m_accounts.find(account);
    // `credentials` counts only at an account's first claim; later claims follow the stored state.
    if (found == m_accounts.end())
        found = m_accounts.insert(account, {credentials ? State::untried : State::none, {}});
    Account &entry = found.value();
    switch (entry.state) {
    case State::none:
    case State::accepted:
        return ProxyTurn::go;
    case State::untried:
        entry.state = State::probing;
        return ProxyTurn::probe;
    case State::probing:
        if (waiter && !entry.waiters.contains(waiter))
            entry.waiters.append(waiter);
        return ProxyTurn::wait;
    case State::refused:
        return ProxyTurn::refused;
    }
    return ProxyTurn::go;
}

void ProxyCredentialWait::settle(const QByteArray &account, ProxyVerdict verdict, bool probe)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_accounts.find(account);
    if (found == m_accounts.end())
        return;
    State &state = found->state;
    // A refusal counts from any request, even after an acceptance; other verdicts count only from
    // the probe. An inconclusive probe returns the account to untried, so the first waiter to
    // claim again probes next.
    if (verdict == ProxyVerdict::refused)
        state = State::refused;
    else if (probe && state == State::probing)
        state = verdict == ProxyVerdict::accepted ? State::accepted : State::untried;
    else
        return;
    // Posted under the lock: a waiter leaves under it too, before its wake goes.
    for (ProxyTurnWake *waiter : std::as_const(found->waiters))
        waiter->post();
    found->waiters.clear();
}

void ProxyCredentialWait::doubt(const QByteArray &account)
{
    const std::lock_guard lock(m_mutex);
    // Only an acceptance can be doubted: a running probe or a refusal stands.
    if (const auto found = m_accounts.find(account); found != m_accounts.end() && found->state == State::accepted)
        found->state = State::untried;
}

void ProxyCredentialWait::leave(const QByteArray &account, ProxyTurnWake *waiter)
{
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_accounts.find(account); found != m_accounts.end())
        found->waiters.removeAll(waiter);
}

ProxyCredentialWait::State ProxyCredentialWait::state(const QByteArray &account) const
{
    const std::lock_guard lock(m_mutex);
    return m_accounts.value(account).state;
}

qsizetype ProxyCredentialWait::waiters(const QByteArray &account) const
{
    const std::lock_guard lock(m_mutex);
    return m_accounts.value(account).waiters.size();
}

QCoro::Task<std::optional<ProxyTurn>> ProxyCredentialWait::awaitTurn(QByteArray account, bool credentials,
                                                                     DownloadCancelToken &token, ProxyTurnWake &wake)
{
    // Runs on every exit, exceptions included, since settle() posts through raw pointers and must
    // not find a wake that is gone.
    const auto left = qScopeGuard([this, &account, &wake] { leave(account, &wake); });
    // Queued: a cancel may come from another thread, and never inside a claim.
    const QMetaObject::Connection cancel = QObject::connect(
        &token, &DownloadCancelToken::cancelRequested, &wake, [&wake] { wake.fire(ProxyTurnWake::Reason::cancelled); },
        Qt::QueuedConnection);
    const auto disconnect = qScopeGuard([&cancel] { QObject::disconnect(cancel); });
    for (;;) {
        // Checked after connecting, so a cancel in between still counts.
        token.throwIfCancelled();
        const ProxyTurn turn = claim(account, credentials, &wake);
        if (turn != ProxyTurn::wait)
            co_return turn;
        // A settled wake grants nothing by itself: the loop claims again and may get any turn,
        // even another wait.
        const ProxyTurnWake::Reason reason = co_await wake.next();
        token.throwIfCancelled();
        if (reason == ProxyTurnWake::Reason::timedOut)
            co_return std::nullopt;
    }
}

} // namespace velmoro
