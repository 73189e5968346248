#pragma once
// The window behind the title bar: what it is asked to do, in order, and the
// maximised state it reports. For UI tests only (it needs the Widgets headers).

#include "ui/widgets/launcher_window_frame.h"

#include <QStringList>

#include <optional>
#include <stdexcept>

namespace velmoro::testing {

class FakeNativeWindowControl final : public NativeWindowControl {
public:
    std::optional<bool> answer = false; // none: the read fails
    // Set: reads of the state are listed among the calls too.
    bool listReads = false;
    QStringList calls;

    QCoro::Task<bool> isMaximized() override
    {
        if (listReads)
            calls.append(QStringLiteral("read"));
        if (!answer)
            throw std::runtime_error("no window");
        co_return *answer;
    }
    void maximize() override { calls.append(QStringLiteral("maximize")); }
    void unmaximize() override { calls.append(QStringLiteral("unmaximize")); }
    void minimize() override { calls.append(QStringLiteral("minimize")); }
    void close() override { calls.append(QStringLiteral("close")); }
    bool startDrag() override { return false; }
    void announce(bool maximizedNow) { maximizedNow ? emit maximized() : emit unmaximized(); }
    int listeners() const { return receivers(SIGNAL(maximized())) + receivers(SIGNAL(unmaximized())); }
};

} // namespace velmoro::testing
