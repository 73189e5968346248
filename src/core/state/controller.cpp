#include "core/state/controller.h"

#include "core/startup/root_zone.h"

namespace velmoro {

Controller::KeepAlive::KeepAlive(Controller *controller)
    : m_controller(controller)
{
    ++m_controller->m_running;
}

Controller::KeepAlive::KeepAlive(KeepAlive &&other) noexcept
    : m_controller(other.m_controller)
{
    other.m_controller = nullptr;
}

Controller::KeepAlive::~KeepAlive()
{
    if (m_controller)
        m_controller->leave();
}

void Controller::Release::operator()(Controller *controller) const
{
    if (controller)
        controller->release();
}

Controller::~Controller()
{
    // Deleting under a running coroutine would leave it a dangling `this`.
    Q_ASSERT_X(m_running == 0, "Controller", "deleted while a coroutine runs; release it through ControllerPtr");
}

void Controller::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    onDispose();
}

void Controller::notify()
{
    if (!m_disposed)
        emit changed();
}

void Controller::startDetached(QCoro::Task<> task, const QString &what)
{
    startGuarded(std::move(task), what);
}

void Controller::release()
{
    dispose();
    m_released = true;
    if (m_running == 0)
        delete this;
}

void Controller::leave()
{
    // The last coroutine out frees a released controller; it touches nothing after this.
    if (--m_running == 0 && m_released)
        delete this;
}

} // namespace velmoro
