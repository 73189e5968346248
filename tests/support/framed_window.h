#pragma once
// A signed-in window as the root builds it: the frame's title bar above a root
// page, with a window control that lists what it is asked to do.
// For UI tests only (it needs the Widgets headers).

#include "fake_native_window_control.h"
#include "ui/widgets/launcher_window_frame.h"
#include "ui/widgets/root_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

namespace velmoro::testing {

struct FramedWindow {
    FakeNativeWindowControl control;
    QWidget window;
    LauncherWindowFrame *frame;
    RootPage *page;

    // Within the offscreen screen (800 x 600), where the application finds its windows by position.
    explicit FramedWindow(SessionController &session, QSize size = {780, 560})
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        frame = new LauncherWindowFrame(&window, &control);
        frame->setDark(false);
        page = new RootPage(session, QStringLiteral("framed_root_page"));
        frame->setChild(page);
        column->addWidget(frame);
        window.resize(size);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    QList<QAbstractButton *> captionButtons() const
    {
        QList<QAbstractButton *> buttons;
        for (const char *key : {"windows_minimize_button", "windows_maximize_button", "windows_close_button"})
            buttons.append(window.findChild<QAbstractButton *>(QLatin1String(key)));
        return buttons;
    }

    // What a press at the button's centre would reach, across every window of the application.
    static QWidget *widgetAtCentreOf(QWidget *widget)
    {
        return QApplication::widgetAt(widget->mapToGlobal(widget->rect().center()));
    }
};

} // namespace velmoro::testing
