#pragma once
// Blocking wait on a task in tests that also carries its exception out:
// QCoro::waitFor alone never returns when the awaited task throws.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace velmoro::testing {

template <typename T> T awaitTask(QCoro::Task<T> &&task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto wrapper = [](QCoro::Task<T> inner, std::exception_ptr &err) -> QCoro::Task<bool> {
            try {
                co_await std::move(inner);
            } catch (...) {
                err = std::current_exception();
            }
            co_return true;
        };
        QCoro::waitFor(wrapper(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        auto wrapper = [](QCoro::Task<T> inner, std::exception_ptr &err) -> QCoro::Task<std::optional<T>> {
            try {
                co_return co_await std::move(inner);
            } catch (...) {
                err = std::current_exception();
            }
            co_return std::nullopt;
        };
        auto result = QCoro::waitFor(wrapper(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace velmoro::testing
