#pragma once
// The native window as the window service sees it: every call recorded in
// order, the size and the setup step's delay set by the test.

#include "core/startup/window_service.h"

#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace velmoro::testing {

class FakeWindowControl final : public WindowControl {
public:
    QStringList calls;
    // When set, only these calls are listed (a test following one step of many).
    QStringList listedOnly;
    std::optional<WindowOptions> options;
    QSizeF currentSize{1280, 720};
    std::chrono::milliseconds readyDelay{0};
    bool failSize = false;
    bool minimized = false;

    QCoro::Task<> ensureInitialized() override
    {
        note("initialize");
        co_return;
    }
    QCoro::Task<> readyToShow(const WindowOptions &given) override
    {
        note("readyToShow");
        const WindowOptions copy = given;
        if (readyDelay > std::chrono::milliseconds(0)) {
            QTimer timer;
            timer.start(readyDelay);
            co_await timer;
        }
        options = copy;
        note("applied");
    }
    void show() override { note("show"); }
    void focus() override { note("focus"); }
    void setPosition(const QPointF &position) override
    {
        note(QStringLiteral("move %1,%2").arg(position.x()).arg(position.y()));
    }
    void setResizable(bool resizable) override { note(QStringLiteral("resizable %1").arg(resizable)); }
    void minimize() override
    {
        note("minimize");
        minimized = true;
    }
    bool isMinimized() const override { return minimized; }
    void restore() override
    {
        note("restore");
        minimized = false;
    }
    QSizeF size() const override
    {
        if (failSize)
            throw std::runtime_error("window gone");
        return currentSize;
    }

private:
    void note(const QString &call)
    {
        if (listedOnly.isEmpty() || listedOnly.contains(call))
            calls << call;
    }
};

} // namespace velmoro::testing
