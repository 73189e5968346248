#pragma once
// The shape every state controller shares: one `changed()` signal, `dispose()`
// and a keep-alive that each coroutine holds for its whole run.
//
// A controller is never freed under a suspended coroutine. Its owner holds it
// in a ControllerPtr, whose deleter disposes it and deletes it once the last
// coroutine that holds a keep-alive has ended (at once when none runs). Each
// coroutine takes the keep-alive first and checks it after every co_await: it
// is false once the controller is disposed, and then nothing more is touched.
//
//   QCoro::Task<> GalleryController::refresh()
//   {
//       auto alive = keepAlive();
//       if (!alive)
//           co_return;
//       const auto ticket = m_generation.next();
//       notify();
//       auto loading = m_source->load(); // named first: see the GCC 12 notes
//       auto result = co_await loading;
//       if (!alive || !m_generation.isCurrent(ticket))
//           co_return; // disposed or overtaken: the result is dropped
//       m_items = result;
//       notify();
//   }
//
// A task that nobody awaits goes through startDetached (the guarded root-zone
// start), which logs an escaping exception instead of losing it.

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace velmoro {

class Controller : public QObject {
    Q_OBJECT
public:
    // Held by a running coroutine: keeps the controller allocated until the
    // coroutine ends; true while the controller is not disposed.
    class KeepAlive {
    public:
        explicit KeepAlive(Controller *controller);
        KeepAlive(KeepAlive &&other) noexcept;
        KeepAlive(const KeepAlive &) = delete;
        KeepAlive &operator=(const KeepAlive &) = delete;
        KeepAlive &operator=(KeepAlive &&) = delete;
        ~KeepAlive();

        explicit operator bool() const { return m_controller && !m_controller->isDisposed(); }

    private:
        Controller *m_controller;
    };

    // Disposes, then deletes when no coroutine holds a keep-alive.
    struct Release {
        void operator()(Controller *controller) const;
    };

    // No QObject parent: only the Release deleter frees a controller.
    Controller() = default;
    ~Controller() override;

    // Once: stops notifications and lets every running coroutine end quietly.
    void dispose();
    bool isDisposed() const { return m_disposed; }
    // Coroutines holding a keep-alive now.
    int runningCoroutines() const { return m_running; }

signals:
    // Emitted synchronously after fields change; never after dispose.
    void changed();

protected:
    void notify();
    KeepAlive keepAlive() { return KeepAlive(this); }
    // Starts a task nobody awaits; an escaping exception is logged, never thrown on.
    static void startDetached(QCoro::Task<> task, const QString &what);
    // Runs once, from dispose(), after the flag is set (drop loads in flight here).
    virtual void onDispose() {}

private:
    void release();
    void leave();

    bool m_disposed = false;
    bool m_released = false;
    int m_running = 0;
};

// The owner's handle: going out of scope disposes and frees safely.
template <typename T> using ControllerPtr = std::unique_ptr<T, Controller::Release>;

template <typename T, typename... Args> ControllerPtr<T> makeController(Args &&...args)
{
    return ControllerPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace velmoro
