#pragma once
// Drives a task to its end on a nested event loop and hands back its result
// or rethrows its exception (QCoro::waitFor alone needs default-constructible
// results and loses exceptions).

#include <QCoro/QCoroTask>

#include <QString>
#include <QTest>
// QCOMPARE on two JSON values weighs every qCompare overload, the qfloat16
// one among them, which needs the complete type.
#include <QtCore/qfloat16.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace velmoro::testing {

template <typename T> T awaitTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto run = [&]() -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
        };
        QCoro::waitFor(run());
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto run = [&]() -> QCoro::Task<void> {
            try {
                result.emplace(co_await std::move(task));
            } catch (...) {
                error = std::current_exception();
            }
        };
        QCoro::waitFor(run());
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// The message of the exception E that the task ends with; a test failure note when it ends otherwise.
template <typename E, typename T> QString failureText(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const E &e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return QStringLiteral("<other exception: %1>").arg(QString::fromUtf8(e.what()));
    }
    return QStringLiteral("<no exception>");
}

} // namespace velmoro::testing
