/*
 * Carries out the window service's calls on a widget held by a weak pointer. The calls reach the
 * widget through window(), which throws once it has been destroyed. The two coroutines never
 * suspend, and a throw inside them is kept in the task until it is awaited. readyToShow sets up
 * the window but leaves it to show() to make it visible.
 */
#include "ui/windows/widget_window_control.h"

#include <QScreen>
#include <QtMath>

#include <stdexcept>

namespace velmoro {

WidgetWindowControl::WidgetWindowControl(QWidget *window)
    : m_window(window)
{}

QWidget &WidgetWindowControl::window() const
{
    if (!m_window)
        throw std::runtime_error("the window is gone");
    return *m_window;
}

QCoro::Task<> WidgetWindowControl::ensureInitialized()
{
    // Called only for its check that the widget still exists.
    window();
    co_return;
}

void WidgetWindowControl::applyFlags(const WindowOptions &options)
{
    QWidget &widget = window();
    Qt::WindowFlags flags = widget.windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, options.titleBarHidden);
    // An option left unset keeps the flag the widget already has, unlike the title bar flag above,
    // which is always written.
    if (options.alwaysOnTop)
        flags.setFlag(Qt::WindowStaysOnTopHint, *options.alwaysOnTop);
    if (options.skipTaskbar)
        flags.setFlag(Qt::Tool, *options.skipTaskbar);
    // Changing flags re-creates the native window; windows are built with the
    // final flags, so this normally changes nothing.
    if (flags != widget.windowFlags())
        widget.setWindowFlags(flags);
}

QCoro::Task<> WidgetWindowControl::readyToShow(const WindowOptions &options)
{
    QWidget &widget = window();
    applyFlags(options);
    widget.setWindowState(Qt::WindowNoState);
    widget.resize(options.size);
    if (options.center) {
        if (const QScreen *screen = widget.screen()) {
            // Centred from the requested size in the area left free by task bars: 400 by 300 in
            // 1920 by 1040 at the origin gives (760, 370).
            QRect frame(QPoint(), options.size);
            frame.moveCenter(screen->availableGeometry().center());
            widget.move(frame.topLeft());
        }
    }
    // Rounded up, so the widget never gets less than asked: 320.5 becomes 321.
    if (options.minimumSize)
        widget.setMinimumSize(qCeil(options.minimumSize->width()), qCeil(options.minimumSize->height()));
    if (options.maximumSize)
        widget.setMaximumSize(*options.maximumSize);
    if (options.background.alpha() == 0) {
        widget.setAttribute(Qt::WA_TranslucentBackground);
    } else {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, options.background);
        widget.setPalette(palette);
        widget.setAutoFillBackground(true);
    }
    widget.setWindowTitle(options.title);
    co_return;
}

void WidgetWindowControl::show()
{
    window().show();
}

void WidgetWindowControl::focus()
{
    window().raise();
    window().activateWindow();
}

void WidgetWindowControl::setPosition(const QPointF &position)
{
    window().move(position.toPoint());
}

void WidgetWindowControl::setResizable(bool resizable)
{
    QWidget &widget = window();
    if (resizable) {
        // setFixedSize sets both limits, so both are reset here; limits given to readyToShow are
        // dropped too.
        widget.setMinimumSize(0, 0);
        widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        widget.setFixedSize(widget.size());
    }
}

void WidgetWindowControl::minimize()
{
    window().showMinimized();
}

bool WidgetWindowControl::isMinimized() const
{
    return window().isMinimized();
}

void WidgetWindowControl::restore()
{
    window().showNormal();
}

QSizeF WidgetWindowControl::size() const
{
    return QSizeF(window().size());
}

} // namespace velmoro
