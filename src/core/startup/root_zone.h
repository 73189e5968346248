#pragma once
// The root zone: every task that nobody awaits goes through startGuarded. An
// exception escaping it is written to the start-up log as
// "Unhandled root-zone error: <what>: <error>" and goes no further; it never
// terminates the process.
//
//   startGuarded(session.refreshGames(), QStringLiteral("refresh games"));
//
// Pass the task of a member or free coroutine. A lambda coroutine must not
// capture (its captures die with the lambda); give it parameters by value.

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>

namespace velmoro {

void startGuarded(QCoro::Task<> task, const QString &what = {});

// The same for synchronous code run from an event (timer, click, post-frame callback).
void runGuarded(const std::function<void()> &action, const QString &what = {});

// Logs an error that reached the root zone.
void recordRootZoneError(const std::exception_ptr &error, const QString &what = {});

// Awaits the task for at most `limit`: true when it finished in time, false on
// time-out; its failure is rethrown. On time-out the task keeps running, and
// whatever it does later still takes effect (a later failure is dropped).
QCoro::Task<bool> awaitWithin(QCoro::Task<> task, std::chrono::milliseconds limit);

} // namespace velmoro
