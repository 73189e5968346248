#pragma once
// Runs post-frame callbacks once the top-level window has painted a frame and
// that frame has gone to the screen.

#include "core/startup/startup_diagnostics.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace velmoro {

class FirstFrameWatcher final : public QObject, public PostFrameScheduler {
    Q_OBJECT
public:
    explicit FirstFrameWatcher(QWidget *window);
    void addPostFrameCallback(std::function<void()> callback) override;
    int framesSeen() const { return m_framesSeen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runCallbacks();

    QPointer<QWidget> m_window;
    std::vector<std::function<void()>> m_callbacks;
    bool m_scheduled = false;
    int m_framesSeen = 0;
};

} // namespace velmoro
