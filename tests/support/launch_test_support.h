#pragma once
// QCoro::waitFor never returns when the awaited task throws; these wrappers
// carry the failure out of the event loop and rethrow it in the test.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace velmoro::testing {

template <typename T> struct Settled {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<Settled<T>> settle(QCoro::Task<T> task)
{
    Settled<T> result;
    try {
        result.value.emplace(co_await task);
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

inline QCoro::Task<Settled<bool>> settleVoid(QCoro::Task<> task)
{
    Settled<bool> result;
    try {
        co_await task;
        result.value = true;
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

template <typename T> T await(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        auto settled = QCoro::waitFor(settleVoid(std::move(task)));
        if (settled.error)
            std::rethrow_exception(settled.error);
    } else {
        auto settled = QCoro::waitFor(settle(std::move(task)));
        if (settled.error)
            std::rethrow_exception(settled.error);
        return std::move(*settled.value);
    }
}

} // namespace velmoro::testing
