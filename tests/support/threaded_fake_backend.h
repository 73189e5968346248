#pragma once
// A FakeBackend that lives, and answers, on a thread of its own: for a bench
// or test that measures the thread of the code under test, where a real
// service is another process and its reply building must not count. Routes
// are set, and the record read, through run(), which waits for that thread.
// Handlers run there: what they share with the test is constant or atomic.
//
//   ThreadedFakeBackend service;
//   service.run([](FakeBackend &backend) { backend.route("POST", "/messenger", handler); });
//   endpoints.messenger = service.baseUrl();

#include "fake_backend.h"

#include <QMetaObject>
#include <QThread>
#include <QUrl>

#include <optional>
#include <type_traits>
#include <utility>

namespace velmoro::testing {

class ThreadedFakeBackend {
public:
    ThreadedFakeBackend()
    {
        m_thread.setObjectName(QStringLiteral("fake service"));
        m_thread.start();
        m_backend = new FakeBackend;
        m_backend->moveToThread(&m_thread);
        // Freed on its thread once its loop has stopped.
        QObject::connect(&m_thread, &QThread::finished, m_backend, &QObject::deleteLater);
        // Its servers are made on its thread, so their sockets are served there.
        m_baseUrl = run([](FakeBackend &backend) { return backend.start() ? backend.baseUrl() : QUrl(); });
    }
    ~ThreadedFakeBackend()
    {
        m_thread.quit();
        m_thread.wait();
    }
    ThreadedFakeBackend(const ThreadedFakeBackend &) = delete;
    ThreadedFakeBackend &operator=(const ThreadedFakeBackend &) = delete;

    // Empty when it could not listen.
    QUrl baseUrl() const { return m_baseUrl; }

    // Calls `step` with the backend on its thread and waits for its result.
    template <typename Step> auto run(Step &&step) -> std::invoke_result_t<Step, FakeBackend &>
    {
        using Result = std::invoke_result_t<Step, FakeBackend &>;
        FakeBackend *backend = m_backend;
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(
                backend, [&step, backend] { step(*backend); }, Qt::BlockingQueuedConnection);
        } else {
            std::optional<Result> result;
            QMetaObject::invokeMethod(
                backend, [&step, &result, backend] { result.emplace(step(*backend)); }, Qt::BlockingQueuedConnection);
            return std::move(*result);
        }
    }

private:
    QThread m_thread;
    FakeBackend *m_backend = nullptr; // lives on m_thread
    QUrl m_baseUrl;
};

} // namespace velmoro::testing
