#include "ui/entry/first_frame_watcher.h"

#include "core/startup/root_zone.h"

#include <QEvent>
#include <QTimer>

namespace velmoro {

FirstFrameWatcher::FirstFrameWatcher(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

void FirstFrameWatcher::addPostFrameCallback(std::function<void()> callback)
{
    m_callbacks.push_back(std::move(callback));
}

bool FirstFrameWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Paint) {
        ++m_framesSeen;
        if (!m_scheduled && !m_callbacks.empty()) {
            m_scheduled = true;
            // The paint pass flushes the backing store before this timer fires,
            // so the callbacks run once the frame is on the screen.
            QTimer::singleShot(0, this, &FirstFrameWatcher::runCallbacks);
        }
    }
    return false;
}

void FirstFrameWatcher::runCallbacks()
{
    m_scheduled = false;
    std::vector<std::function<void()>> callbacks;
    callbacks.swap(m_callbacks);
    for (const auto &callback : callbacks)
        runGuarded(callback, QStringLiteral("post-frame callback"));
}

} // namespace velmoro
